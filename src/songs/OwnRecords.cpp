/*
 * Writes and reads the records file. OwnRecordsText turns the map into one checked line per chart.
 * ReadOwnRecordsText takes the lines back through ReadLine, which tests the trailing CRC-32 before
 * splitting the fields. ReadOwnRecordsFile puts the file checks around that reader. A line that
 * fails any check only adds to damagedLines, the other lines are kept, and a chart named twice
 * keeps its higher best.
 */
#include "songs/OwnRecords.h"

#include <array>
#include <charconv>
#include <vector>

#include "files/Files.h"

namespace {

// Builds one entry per byte value, each being that byte shifted through eight steps; Crc32 builds
// it once in a static table.
std::array<uint32_t, 256> CrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

// Writes lower-case hex, zero-padded to eight digits: 0x1f gives "0000001f", the form ReadLine
// expects.
std::string Hex8(uint32_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = digits[value & 15];
    return out;
}

// The label keeps to one field of one line.
std::string CleanLabel(const std::string& label) {
    std::string out;
    // Tabs, LF and CR become spaces, so the line still splits into four fields and stays one line.
    for (char c : label) out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
    return out;
}

// Each tab ends a field: "a\tb" gives two fields, a line without tabs gives one, and a trailing
// tab gives an empty last field.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    return fields;
}

// Takes the whole text only: a "+", a blank, a trailing character or a value too big for T all
// fail.
template <typename T>
bool WholeNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

// Accepts one to 64 lower-case hex digits; upper case and an empty field are refused.
bool IsHash(std::string_view text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The check is taken from after the last tab, so the label may hold anything but tabs and line
// ends.
bool ReadLine(std::string_view line, std::string& hash, OwnRecord& record) {
    const size_t lastTab = line.rfind('\t');
    if (lastTab == std::string_view::npos) return false;
    uint32_t check = 0;
    const std::string_view checkText = line.substr(lastTab + 1);
    if (checkText.size() != 8) return false;
    const auto [end, error] = std::from_chars(checkText.data(), checkText.data() + 8, check, 16);
    if (error != std::errc() || end != checkText.data() + 8) return false;
    const std::string_view body = line.substr(0, lastTab);
    // The check is tested before any field is read, so any change to the body without a new check
    // marks the line as damaged.
    if (Crc32(body) != check) return false;
    const std::vector<std::string_view> fields = Fields(body);
    if (fields.size() != 4 || !IsHash(fields[0])) return false;
    // On failure, record may be half filled; the caller then drops it.
    if (!WholeNumber(fields[1], record.best) || record.best < 0) return false;
    // Grades run from 0 to 11.
    if (!WholeNumber(fields[2], record.rank) || record.rank < 0 || record.rank > 11) return false;
    hash = std::string(fields[0]);
    record.label = std::string(fields[3]);
    return true;
}

}  // namespace

uint32_t Crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = CrcTable();
    // Starts from all ones and inverts the result at the end; an empty input gives 0.
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string OwnRecordsText(const std::map<std::string, OwnRecord>& records) {
    std::string text;
    // The map's order puts the lines in hash order, and an empty map gives empty text.
    for (const auto& [hash, record] : records) {
        const std::string body = hash + '\t' + std::to_string(record.best) + '\t' + std::to_string(record.rank) +
                                 '\t' + CleanLabel(record.label);
        text += body + '\t' + Hex8(Crc32(body)) + '\n';
    }
    return text;
}

OwnRecordsRead ReadOwnRecordsText(std::string_view text) {
    OwnRecordsRead read;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // A last line without a line feed is still read.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are skipped and not counted as damaged.
        if (line.empty()) continue;
        std::string hash;
        OwnRecord record;
        if (!ReadLine(line, hash, record)) {
            ++read.damagedLines;
            continue;
        }
        // The same chart twice (a file edited by hand): the better record stands.
        auto [it, added] = read.records.emplace(hash, record);
        // When the bests are equal, the first line read stands.
        if (!added && record.best > it->second.best) it->second = record;
    }
    return read;
}

OwnRecordsFile ReadOwnRecordsFile(const std::string& path) {
    OwnRecordsFile file;
    // A link is refused before CheckFileToRead looks at the path.
    if (IsSymbolicLink(path)) {
        file.state = OwnRecordsFile::Refused;
        file.why = "is a symbolic link, and the game neither reads nor writes records through links";
        return file;
    }
    const FileCheck check = CheckFileToRead(path);
    // A missing file leaves the state as Missing, with no records.
    if (check.state == FileCheck::Missing) return file;
    if (check.state == FileCheck::Refused) {
        file.state = OwnRecordsFile::Refused;
        file.why = check.why;
        return file;
    }
    const std::optional<FileHead> head = ReadFileHead(path, MaxOwnRecordsBytes, LinkRule::Refuse);
    if (!head) {
        file.state = OwnRecordsFile::Refused;
        file.why = "could not be read";
        return file;
    }
    std::string_view bytes = head->bytes;
    // A file over the bound is read up to its last whole line within it.
    if (head->cut) {
        // A partial last line is dropped instead of being counted as damaged; a cut file with no
        // line feed at all gives no records.
        const size_t lastLine = bytes.rfind('\n');
        bytes = bytes.substr(0, lastLine == std::string_view::npos ? 0 : lastLine + 1);
    }
    file.state = OwnRecordsFile::Read;
    file.read = ReadOwnRecordsText(bytes);
    // Set after reading, because ReadOwnRecordsText returns a fresh result with tooLarge false.
    file.read.tooLarge = head->cut;
    return file;
}

bool WriteOwnRecordsFile(const std::string& path, const std::map<std::string, OwnRecord>& records) {
    // Writes with mode 0644; true only when ReplaceFile reports Replaced.
    return ReplaceFile(path, OwnRecordsText(records), 0644) == ReplaceOutcome::Replaced;
}
