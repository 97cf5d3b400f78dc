#include "records/SaveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "files/Files.h"
#include "platform/TextFormat.h"

namespace {

// Hall-of-fame keys k * 37 + 91 stay within 91..239 for k = 0..4 without reduction.
constexpr int RankingKeyMultiplier = 37;
constexpr int RankingKeyAddend = 91;
constexpr int SongKeyMultiplier = 29;
constexpr int SongKeyAddend = 113;

constexpr int ScoreWidth = 7;
constexpr int NameWidth = 3;
// The longest valid file: five hall-of-fame lines of a four-stage run (score, name and
// "MAN-WIS-AIA-UTM": 25 characters, so 50 digits) and forty song lines of 18 digits, each
// with CR LF, make 1060 bytes. The reader reads no further than a few times that; what
// lies beyond is damage, so a huge file costs no more than a valid one.
constexpr size_t SaveFileReadLimit = 4096;
// The score field holds seven characters, the sign blank included when it fits.
constexpr int32_t HighestScore = 9999999;
constexpr int32_t LowestScore = -999999;
constexpr int HighestGrade = 11;

const std::string LockedLetters = "ABCDEFGHIJKLMNOPQRSTUVWXZ";
constexpr char UpperHexDigits[] = "0123456789ABCDEF";

// A number as text with a leading blank for the sign, right-aligned in seven characters.
std::string ScoreField(int32_t value) {
    value = std::clamp(value, LowestScore, HighestScore);
    return NumberColumn(value, ScoreWidth);
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Blanks, an optional sign, digits, blanks; anything else is not a number.
std::optional<int32_t> ParseScore(const std::string& text) {
    size_t p = text.find_first_not_of(' ');
    if (p == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[p] == '+' || text[p] == '-') negative = text[p++] == '-';
    int64_t value = 0;
    size_t digits = 0;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p, ++digits) value = value * 10 + (text[p] - '0');
    if (digits == 0 || text.find_first_not_of(' ', p) != std::string::npos) return std::nullopt;
    return static_cast<int32_t>(negative ? -value : value);
}

// Reads the content line by line: CR LF, LF or CR ends a line; a last line without a
// line end still counts.
class LineReader {
public:
    explicit LineReader(std::string_view content) : content_(content) {}

    // The next line; false when the content has no more.
    bool Next(std::string& line) {
        if (pos_ >= content_.size()) return false;
        size_t end = content_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = content_.size();
        line.assign(content_.substr(pos_, end - pos_));
        pos_ = end;
        if (pos_ < content_.size() && content_[pos_] == '\r') {
            ++pos_;
            if (pos_ < content_.size() && content_[pos_] == '\n') ++pos_;
        } else if (pos_ < content_.size()) {
            ++pos_;  // a lone LF
        }
        return true;
    }

private:
    std::string_view content_;
    size_t pos_ = 0;
};

// The name right-aligned in three bytes: the last three bytes of three blanks followed by
// the name. A name holds the bytes read from positions 8..10, whatever they decode to, so
// it is aligned by bytes and written back exactly as it was read.
std::string NameField(const std::string& name) {
    const std::string padded = std::string(NameWidth, ' ') + name;
    return padded.substr(padded.size() - NameWidth);
}

std::string RankingLine(const RankingEntry& entry) {
    return ScoreField(entry.Score) + NameField(entry.Name) + entry.PlayedList;
}

char RandomLockedLetter(std::mt19937& random) {
    const double r = std::generate_canonical<double, 32>(random);  // in [0, 1)
    const size_t n = std::min<size_t>(static_cast<size_t>(r * 25), LockedLetters.size() - 1);
    return LockedLetters[n];
}

std::string SongLine(const SongInfo& song, std::mt19937& random) {
    const int grade = std::clamp<int>(song.BestRank, 0, HighestGrade);
    const char unlocked = song.Unlocked == 1 ? 'Y' : RandomLockedLetter(random);
    return ScoreField(song.Best) + UpperHexDigits[grade] + unlocked;
}

// The fields of one line are stored in their order until one is found damaged.
bool ReadRankingLine(const std::string& line, RankingEntry& entry) {
    const std::optional<int32_t> score = ParseScore(line.substr(0, ScoreWidth));
    if (!score) return false;
    entry.Score = *score;
    entry.Name = line.size() > ScoreWidth ? line.substr(ScoreWidth, NameWidth) : "";
    entry.PlayedList = line.size() > ScoreWidth + NameWidth ? line.substr(ScoreWidth + NameWidth) : "";
    return true;
}

bool ReadSongLine(const std::string& line, SongInfo& song) {
    const std::optional<int32_t> best = ParseScore(line.substr(0, ScoreWidth));
    if (!best) return false;
    song.Best = *best;
    const int grade = line.size() > 7 ? std::max(HexDigitValue(line[7]), 0) : 0;
    if (grade > HighestGrade) return false;  // no grade label: damage
    song.BestRank = static_cast<int16_t>(grade);
    song.Unlocked = line.size() > 8 && line[8] == 'Y' ? 1 : 0;
    return true;
}

// Reads line after line into the tables, in the file's order, and stops at the first
// missing or damaged line: what was read before it stays read.
bool ReadSaveLines(Catalogue& catalogue, std::string_view content) {
    LineReader lines(content);
    std::string line;
    for (int k = 0; k < RankingPlaces; ++k)
        if (!lines.Next(line) || !ReadRankingLine(DecodeLine(line, RankingLineKey(k)), catalogue.Ranking[k]))
            return false;
    for (int i = 0; i < SongSlots; ++i)
        if (!lines.Next(line) || !ReadSongLine(DecodeLine(line, SongLineKey(i)), catalogue.SongTable[i])) return false;
    return true;
}

}  // namespace

uint8_t RankingLineKey(int k) {
    return static_cast<uint8_t>(k * RankingKeyMultiplier + RankingKeyAddend);
}

uint8_t SongLineKey(int i) {
    return static_cast<uint8_t>((i * SongKeyMultiplier + SongKeyAddend) % 256);
}

std::string EncodeLine(const std::string& text, uint8_t key) {
    std::string result;
    result.reserve(text.size() * 2);
    for (char c : text) {
        const unsigned v = static_cast<unsigned char>(c) ^ key;
        result += UpperHexDigits[v >> 4];
        result += UpperHexDigits[v & 0xF];
    }
    return result;
}

std::string DecodeLine(const std::string& text, uint8_t key) {
    std::string result;
    result.reserve(text.size() / 2 + 1);
    for (size_t p = 0; p < text.size(); p += 2) {
        unsigned value = 0;
        for (size_t q = p; q < std::min(p + 2, text.size()); ++q) {
            const int digit = HexDigitValue(text[q]);
            if (digit < 0) break;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        result += static_cast<char>(value ^ key);
    }
    return result;
}

bool SaveFileExists(const std::string& path) {
    // A link is there, although it is never read through.
    if (IsSymbolicLink(path)) return true;
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    // Non-blocking, so that a FIFO of that name does not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool SaveFileIsLink(const std::string& dataPath) {
    return IsSymbolicLink(dataPath + SaveFileName);
}

void LoadSaveText(Catalogue& catalogue, std::string_view content) {
    if (ReadSaveLines(catalogue, content)) return;
    InitSongTable(catalogue);
    InitRanking(catalogue);
}

void LoadSaveData(Catalogue& catalogue, const std::string& dataPath) {
    // A link is not followed: it could point at any file of the player's (see WriteSaveData).
    std::optional<FileHead> head = ReadFileHead(dataPath + SaveFileName, SaveFileReadLimit, LinkRule::Refuse);
    std::string_view content;  // a file that cannot be read reads as an empty, damaged one
    if (head) {
        content = head->bytes;
        // In a file that goes on past the limit, the line the limit cuts is not a line.
        if (head->cut) content = content.substr(0, content.find_last_of("\r\n") + 1);
    }
    LoadSaveText(catalogue, content);
}

std::string SaveText(const Catalogue& catalogue, std::mt19937& random) {
    std::string content;
    for (int k = 0; k < RankingPlaces; ++k)
        content += EncodeLine(RankingLine(catalogue.Ranking[k]), RankingLineKey(k)) + "\r\n";
    for (int i = 0; i < SongSlots; ++i)
        content += EncodeLine(SongLine(catalogue.SongTable[i], random), SongLineKey(i)) + "\r\n";
    return content;
}

bool WriteSaveData(const Catalogue& catalogue, const std::string& dataPath, std::mt19937& random) {
    return ReplaceFile(dataPath + SaveFileName, SaveText(catalogue, random), 0644) == ReplaceOutcome::Replaced;
}
