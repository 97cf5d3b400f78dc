// The records of the player's own charts: a best score and grade for each, kept in their
// own file beside the save file ("ownsongs.txt"), one line per chart:
//
//     <chart hash> TAB <best score> TAB <grade 0..11> TAB <label> TAB <check>
//
// keyed by the converted chart's content hash, so a chart keeps its record wherever its
// folder moves and loses it when its notes change. The label (pack, title, difficulty) is
// for a person reading the file. The check is the CRC-32 of the line before it: a damaged
// line costs only its own record. The file is replaced whole, as the save file is.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

inline constexpr const char* OwnRecordsFileName = "ownsongs.txt";
// Far above any library: some 100 bytes a chart.
inline constexpr size_t MaxOwnRecordsBytes = 8u * 1024 * 1024;

struct OwnRecord {
    int32_t best = 0;
    int16_t rank = 0;
    std::string label;
};

struct OwnRecordsRead {
    std::map<std::string, OwnRecord> records;
    int damagedLines = 0;  // lines that could not be read (each costs only its own record)
    bool tooLarge = false; // the file is over the bound: read as far as the bound
};

// The text of the records, lines in hash order.
std::string OwnRecordsText(const std::map<std::string, OwnRecord>& records);
// Reads the text (lines ending in LF or CRLF; a blank line is nothing).
OwnRecordsRead ReadOwnRecordsText(std::string_view text);

// CRC-32 (the common polynomial) of `bytes`.
uint32_t Crc32(std::string_view bytes);

// What reading the file of the records found.
struct OwnRecordsFile {
    enum State { Missing, Read, Refused } state = Missing;
    OwnRecordsRead read;
    std::string why;  // for Refused: what stands there instead, in a few words
};
// Reads `path`: a missing file is no records yet; a link, a folder, a FIFO or a file that
// cannot be read is refused and never opened.
OwnRecordsFile ReadOwnRecordsFile(const std::string& path);
// Writes the records to `path` in one piece (never through a link). False when it could
// not be written; the old file is then as it was.
bool WriteOwnRecordsFile(const std::string& path, const std::map<std::string, OwnRecord>& records);
