/*
 * Keeps the lines of an SDL controller-mappings text that begin with a 32-digit hexadecimal GUID
 * and name the wanted platform, and groups them by a key built from the GUID with its checksum and
 * version bytes zeroed. For builds the same key from a plugged-in controller's GUID and returns
 * that group. ReadControllerMappings first checks and reads the file up to ControllerMappingsLimit
 * bytes. When the read is cut short, it drops the partial last line and returns a note for the
 * player.
 */
#include "settings/ControllerMappings.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "files/Files.h"

namespace {

// Returns 0..15 for a digit in either case and -1 for anything else, which LeadingGuid treats as
// "not a GUID".
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The GUID a line begins with: 32 hexadecimal digits, then a comma.
std::optional<ControllerGuid> LeadingGuid(std::string_view line) {
    // 33 characters are 32 digits plus the comma at index 32. Byte i comes from characters 2i and
    // 2i+1, high nibble first: "a5" gives 10*16+5 = 165.
    if (line.size() < 33 || line[32] != ',') return std::nullopt;
    ControllerGuid guid{};
    for (size_t i = 0; i < guid.size(); ++i) {
        const int high = HexDigit(line[2 * i]), low = HexDigit(line[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        guid[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return guid;
}

// The bytes of a GUID that SDL always compares: all but the checksum (2, 3) and the
// version (12, 13).
std::string MatchKey(const ControllerGuid& guid) {
    // The 16 bytes become 16 chars, and the zeroed ones stay inside the string. GUIDs that differ
    // only in bytes 2, 3, 12 or 13 therefore share one bucket.
    std::string key(guid.begin(), guid.end());
    key[2] = key[3] = key[12] = key[13] = '\0';
    return key;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether the line's "platform:" field, up to its comma, names `platform`.
bool ForPlatform(std::string_view line, std::string_view platform) {
    constexpr std::string_view Field = "platform:";
    // Only the first "platform:" in the line is looked at.
    const size_t at = line.find(Field);
    if (at == std::string_view::npos) return false;
    const size_t start = at + Field.size();
    const size_t comma = line.find(',', start);
    // The field must end in a comma, and the name compares without case, so "platform:linux,"
    // counts for "Linux".
    return comma != std::string_view::npos && SameIgnoringCase(line.substr(start, comma - start), platform);
}

}  // namespace

ControllerMappings::ControllerMappings(std::string_view text, std::string_view platform) {
    while (!text.empty()) {
        // find gives npos when there is no newline. Clamping it to the size takes a last line that
        // lacks a newline whole.
        const size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Skips the newline itself, and clamps so the final line does not step past the end.
        text.remove_prefix(std::min(end + 1, text.size()));
        // Drops the carriage return that CRLF files leave at each line's end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::optional<ControllerGuid> guid = LeadingGuid(line);
        if (!guid || !ForPlatform(line, platform)) continue;
        // Lines with the same key pile up in file order. count_ counts every kept line, so
        // duplicates count too.
        byKey_[MatchKey(*guid)].emplace_back(line);
        ++count_;
    }
}

std::vector<std::string> ControllerMappings::For(const ControllerGuid& guid) const {
    const auto found = byKey_.find(MatchKey(guid));
    // Returns a copy of the bucket, or an empty list for a controller no line can map.
    return found == byKey_.end() ? std::vector<std::string>{} : found->second;
}

ControllerMappingsFile ReadControllerMappings(const std::string& path, std::string_view platform) {
    const FileCheck check = CheckFileToRead(path);
    // A missing file yields no mappings and no note.
    if (check.state == FileCheck::Missing) return {};
    const std::string unused = "; no controller mappings are taken from it";
    if (check.state == FileCheck::Refused) return {{}, path + ": " + check.why + unused};
    const std::optional<FileHead> file = ReadFileHead(path, ControllerMappingsLimit);
    if (!file) return {{}, path + ": cannot be read" + unused};
    if (!file->cut) return {ControllerMappings(file->bytes, platform), ""};
    // The last line is cut in the middle: only the whole lines before it count.
    const size_t whole = file->bytes.rfind('\n');
    // Keeps everything up to and including the last newline. "A\nB" keeps "A\n", and bytes without
    // any newline keep nothing.
    const std::string_view kept(file->bytes.data(), whole == std::string::npos ? 0 : whole + 1);
    // ControllerMappingsLimit >> 20 is the limit in MiB: 2 for 2 << 20.
    return {ControllerMappings(kept, platform), path + ": longer than " +
                                                    std::to_string(ControllerMappingsLimit >> 20) +
                                                    " MiB; only the controller mappings in its first " +
                                                    std::to_string(ControllerMappingsLimit >> 20) + " MiB are taken"};
}
