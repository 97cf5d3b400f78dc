// The own songs' records file: what is written reads back the same, a damaged line costs
// only its own record, and a file that is not an ordinary one is never read or written
// through.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SongFixtures.h"
#include "TestSupport.h"
#include "songs/OwnRecords.h"

namespace {

std::map<std::string, OwnRecord> ThreeRecords() {
    return {{"00aa11bb22cc33dd", {12345, 9, "Pack / Song One / Expert"}},
            {"0123456789abcdef", {0, 0, "Song\tWith\nBreaks / Easy"}},
            {"ffffffffffffffff", {2147483647, 11, ""}}};
}

}  // namespace

TEST(OwnRecords, WhatIsWrittenReadsBackTheSame) {
    const std::string text = OwnRecordsText(ThreeRecords());
    const OwnRecordsRead read = ReadOwnRecordsText(text);
    EXPECT_EQ(read.damagedLines, 0);
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records.at("00aa11bb22cc33dd").best, 12345);
    EXPECT_EQ(read.records.at("00aa11bb22cc33dd").rank, 9);
    EXPECT_EQ(read.records.at("ffffffffffffffff").best, 2147483647);
    // A label keeps to its field: tabs and line breaks become blanks.
    EXPECT_EQ(read.records.at("0123456789abcdef").label, "Song With Breaks / Easy");
    // CRLF line ends (a file edited on another system) read the same.
    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadOwnRecordsText(crlf).records.size(), 3u);
}

TEST(OwnRecords, ADamagedLineCostsOnlyItsOwnRecord) {
    const std::string text = OwnRecordsText(ThreeRecords());
    const std::string first = text.substr(0, text.find('\n'));
    struct Damage {
        const char* what;
        std::string line;
    } damages[] = {
        {"a digit of the score changed", [&] { std::string l = first; l[l.find('\t') + 1] = '9'; return l; }()},
        {"the check changed", first.substr(0, first.size() - 1) + (first.back() == '0' ? "1" : "0")},
        {"cut short", first.substr(0, first.size() / 2)},
        {"no tab at all", "garbage"},
    };
    for (const Damage& d : damages) {
        std::string damaged = text;
        damaged.replace(0, first.size(), d.line);
        const OwnRecordsRead read = ReadOwnRecordsText(damaged);
        EXPECT_EQ(read.damagedLines, 1) << d.what;
        EXPECT_EQ(read.records.size(), 2u) << d.what;
        EXPECT_FALSE(read.records.count("00aa11bb22cc33dd")) << d.what;
    }
    // Lines whose check is right but whose fields are not records are damaged too.
    for (const std::string body : {"NOTHEX\t1\t1\tx", "abcd\t-5\t1\tx", "abcd\t5\t12\tx", "abcd\t5\t1"}) {
        char check[9];
        std::snprintf(check, sizeof check, "%08x", Crc32(body));
        EXPECT_EQ(ReadOwnRecordsText(body + "\t" + check + "\n").damagedLines, 1) << body;
    }
}

TEST(OwnRecords, TheFileIsWrittenWholeAndNeverThroughALink) {
    ScratchFolder folder("vq-ownrecords");
    const std::string file = folder / OwnRecordsFileName;
    EXPECT_EQ(ReadOwnRecordsFile(file).state, OwnRecordsFile::Missing);
    ASSERT_TRUE(WriteOwnRecordsFile(file, ThreeRecords()));
    const OwnRecordsFile read = ReadOwnRecordsFile(file);
    EXPECT_EQ(read.state, OwnRecordsFile::Read);
    EXPECT_EQ(read.read.records.size(), 3u);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~[] { mode_t m = umask(0); umask(m); return m; }());

    // A link is neither read nor written through; its target stays as it was.
    const std::string target = folder / "elsewhere.txt";
    WriteBytes(target, "somebody else's file\n");
    const std::string linked = folder / (std::string("linked/") + OwnRecordsFileName);
    std::filesystem::create_directories(folder / "linked");
    std::filesystem::create_symlink(target, linked);
    EXPECT_EQ(ReadOwnRecordsFile(linked).state, OwnRecordsFile::Refused);
    EXPECT_FALSE(WriteOwnRecordsFile(linked, ThreeRecords()));
    EXPECT_EQ(ReadFile(target), "somebody else's file\n");

    // A folder of that name is refused with a reason.
    const std::string asFolder = folder / (std::string("folder/") + OwnRecordsFileName);
    std::filesystem::create_directories(asFolder);
    const OwnRecordsFile refused = ReadOwnRecordsFile(asFolder);
    EXPECT_EQ(refused.state, OwnRecordsFile::Refused);
    EXPECT_FALSE(refused.why.empty());
}

TEST(OwnRecords, AHugeFileIsReadOnlyUpToTheBound) {
    ScratchFolder folder("vq-ownrecords-huge");
    const std::string file = folder / OwnRecordsFileName;
    MakeSparseFile(file, OwnRecordsText(ThreeRecords()), 4ull << 30);
    const OwnRecordsFile read = ReadOwnRecordsFile(file);
    EXPECT_EQ(read.state, OwnRecordsFile::Read);
    EXPECT_TRUE(read.read.tooLarge);
    EXPECT_EQ(read.read.records.size(), 3u);
}
