// Checks of what the save file keeps, shared by the save file's fuzz target and the soak.
#pragma once

#include <string>
#include <string_view>

#include "records/Catalogue.h"

// Whether two catalogues hold the same saved records: the hall of fame and every song's
// best score, grade and unlock.
inline bool SameSavedRecords(const Catalogue& a, const Catalogue& b) {
    for (int k = 0; k < RankingPlaces; ++k)
        if (a.Ranking[k].Score != b.Ranking[k].Score || a.Ranking[k].Name != b.Ranking[k].Name ||
            a.Ranking[k].PlayedList != b.Ranking[k].PlayedList)
            return false;
    for (int i = 0; i < SongSlots; ++i)
        if (a.SongTable[i].Best != b.SongTable[i].Best || a.SongTable[i].BestRank != b.SongTable[i].BestRank ||
            a.SongTable[i].Unlocked != b.SongTable[i].Unlocked)
            return false;
    return true;
}

// Whether `content` is a save file as the game writes it: 45 lines of upper-case
// hexadecimal digits, each ended by CR LF. `why` says what is wrong otherwise.
inline bool ValidSaveText(std::string_view content, std::string& why) {
    int lines = 0;
    for (size_t start = 0; start < content.size(); ++lines) {
        const size_t end = content.find("\r\n", start);
        if (end == std::string_view::npos) {
            why = "a line without CR LF";
            return false;
        }
        for (size_t p = start; p < end; ++p)
            if (!((content[p] >= '0' && content[p] <= '9') || (content[p] >= 'A' && content[p] <= 'F'))) {
                why = "a character that is not an upper-case hexadecimal digit";
                return false;
            }
        start = end + 2;
    }
    if (lines != 45) {
        why = std::to_string(lines) + " lines";
        return false;
    }
    return true;
}
