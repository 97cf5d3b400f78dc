// One copy of the game at a time on one player's records. The claim is held on the
// records' folder (see RecordsFolder), not on the game's own folder: an installed game and
// a copy of it, or two read-only copies, share the player's records, and the last to close
// would otherwise write over what the other saved. The claim needs no file: the kernel
// drops it when the process ends, however it ends.
#pragma once

#include <string>

namespace single_copy {

enum class Claim {
    Ours,     // this process holds the records (also when the claim could not be made at all)
    Running,  // another copy of this user's holds them
};

// Claims the records in `recordsFolder` for this process, for the rest of its life. A
// later call returns Claim::Ours.
Claim ClaimRecords(const std::string& recordsFolder);

// Asks the copy that holds the records in `recordsFolder` to bring its window forward.
void AskForward(const std::string& recordsFolder);

// True once for each time other copies asked this one to come forward since the previous
// call; safe to call from the game's thread at any time.
bool ForwardAsked();

}  // namespace single_copy
