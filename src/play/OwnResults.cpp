#include "play/OwnResults.h"

#include <mutex>

#include "Game.h"

bool KeepOwnResult(Game& game, int32_t score, int16_t rank) {
    OwnSongs& own = game.own;
    if (own.playingHash.empty()) return true;
    std::lock_guard<std::mutex> lock(game.SaveLock);
    const auto found = own.records.find(own.playingHash);
    if (found == own.records.end() ? score <= 0 : found->second.best >= score) return true;
    own.records[own.playingHash] = OwnRecord{score, rank, own.playingLabel};
    // No file to write to: the player was told why when the records were read.
    if (own.recordsFile.empty()) return true;
    return WriteOwnRecordsFile(own.recordsFile, own.records);
}
