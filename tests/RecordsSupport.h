// Comparing two sets of records, field by field, in the tests of the save file.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "records/Catalogue.h"
#include "records/SaveFile.h"

// The hall of fame and the records of the first `songs` song slots are the same.
inline void ExpectSameRecords(const Catalogue& a, const Catalogue& b, int songs = SongSlots) {
    for (int k = 0; k < RankingPlaces; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(a.Ranking[k].Score, b.Ranking[k].Score);
        EXPECT_EQ(a.Ranking[k].Name, b.Ranking[k].Name);
        EXPECT_EQ(a.Ranking[k].PlayedList, b.Ranking[k].PlayedList);
    }
    for (int i = 0; i < songs; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.SongTable[i].Best, b.SongTable[i].Best);
        EXPECT_EQ(a.SongTable[i].BestRank, b.SongTable[i].BestRank);
        EXPECT_EQ(a.SongTable[i].Unlocked, b.SongTable[i].Unlocked);
    }
}

// The records the save file in `folder` holds, read over the defaults.
inline Catalogue RecordsSavedIn(const std::string& folder) {
    Catalogue saved;
    InitSongTable(saved);
    InitRanking(saved);
    LoadSaveData(saved, folder);
    return saved;
}
