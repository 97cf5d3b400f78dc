// notes.chart: the five-fret chart in text. [Song] gives Resolution (ticks per quarter
// note, 192 when missing), Offset (seconds) and the song's texts; [SyncTrack] its tempo
// entries ("tick = B milli-BPM"); [EasySingle] ... [ExpertSingle] the guitar notes
// ("tick = N fret length", frets 0-4 the lanes 1-5). Other sections, other note numbers,
// star power and events are passed over.
#pragma once

#include <string_view>

#include "songs/fivefret/FiveFretCharts.h"

FiveFretRead ReadNotesChart(std::string_view bytes);
