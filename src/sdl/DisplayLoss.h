// The X display lost while the game runs: its X server ended, or the connection to a
// forwarded display dropped. The X library would end the process on the spot ("fatal IO
// error", status 1) from inside whatever call met the break, and every record earned since
// the start would be lost. Instead the game says so and ends as its close box does, with
// the records written (see watchdog::EndKeepingRecords). A Wayland display that goes away
// reaches the game as a close event already, which does the same.
#pragma once

#include <string>

namespace display_loss {

// Once the X display `displayName` is open: a broken connection to it writes the records
// and ends the process, saying so on standard error. Does nothing when the X library is
// not in use.
void Watch(const std::string& displayName);

}  // namespace display_loss
