// Fuzz target: notes.chart read and every difficulty converted into steps (SongFuzzing.h).
#include <cstdint>
#include <string_view>

#include "SongFuzzing.h"
#include "songs/fivefret/NotesChart.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckRead(ReadNotesChart(std::string_view(reinterpret_cast<const char*>(data), size)));
    return 0;
}
