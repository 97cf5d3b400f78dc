// The player's game controller mappings, `gamecontrollerdb.txt` in the settings folder: lines
// as in SDL's community database, "GUID,name,bindings...,platform:Linux,". SDL takes each
// mapping it is handed in a time that grows with the mappings it already holds, so handing
// it a whole file of tens of thousands of lines took minutes before the window answered.
// Instead the file is read once, bounded, and indexed by controller: a controller that is
// plugged in is handed only the few lines that can map it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// At most this much of the file is read: SDL's community database for every system holds
// about half a megabyte.
inline constexpr size_t ControllerMappingsLimit = size_t{2} << 20;

using ControllerGuid = std::array<uint8_t, 16>;

class ControllerMappings {
public:
    ControllerMappings() = default;
    // Indexes the lines of `text` for the system `platform` (as SDL names it, "Linux"): a
    // line counts when its "platform:" field names that system, as SDL's own loader
    // counts it; comments, blank lines and other lines are passed over. Time linear in
    // the text.
    ControllerMappings(std::string_view text, std::string_view platform);

    // The lines that can map the controller `guid`, in the file's order (SDL takes the
    // last one for the same controller). SDL matches a mapping to a controller on every
    // byte of their GUIDs except the checksum and, failing an exact match, the version:
    // the lines returned are those equal on all the other bytes, for SDL to choose from.
    std::vector<std::string> For(const ControllerGuid& guid) const;
    // How many lines were kept.
    size_t Count() const { return count_; }

private:
    std::unordered_map<std::string, std::vector<std::string>> byKey_;
    size_t count_ = 0;
};

// The mappings file at `path`: read up to ControllerMappingsLimit bytes. `note` is the
// sentence, naming the file, that tells the player when it was refused or cut short;
// empty when it was read whole or is not there.
struct ControllerMappingsFile {
    ControllerMappings mappings;
    std::string note;
};
ControllerMappingsFile ReadControllerMappings(const std::string& path, std::string_view platform);
