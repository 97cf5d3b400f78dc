// The player's gamecontrollerdb.txt: read once and bounded, indexed by controller, and each
// controller handed only the lines that can map it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "settings/ControllerMappings.h"

namespace {

ControllerGuid GuidOf(const std::string& hex) {
    ControllerGuid guid{};
    for (size_t i = 0; i < guid.size(); ++i)
        guid[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return guid;
}

// A pad on USB (bus 0003) with this vendor and product; checksum and version as given.
std::string Guid(const char* vendor, const char* product, const char* crc = "0000", const char* version = "1001") {
    return std::string("0300") + crc + vendor + "0000" + product + "0000" + version + "0000";
}

}  // namespace

TEST(ControllerMappings, OnlyLinesForThisSystemAreKeptAndEachControllerGetsItsOwn) {
    const std::string pad = Guid("5e04", "8e02"), mat = Guid("7907", "1100");
    const std::string text =
        "# a comment naming platform:Linux,\r\n"
        "\n" +
        pad + ",Pad one,a:b0,platform:Linux,\r\n" +  // kept
        pad + ",Pad for another system,a:b1,platform:Windows,\n" + pad + ",Pad without a system,a:b2,\n" + pad +
        ",Pad of a system unfinished,a:b3,platform:Linux\n" +  // no comma after it
        "xinput,XInput pad,a:b0,platform:Linux,\n" +           // no GUID
        mat + ",Mat,a:b8,platform:linux,\n" +                  // any case
        pad + ",Pad two,a:b4,platform:LINUX,";                 // the last line, no end
    const ControllerMappings mappings(text, "Linux");
    EXPECT_EQ(mappings.Count(), 3u);
    EXPECT_EQ(mappings.For(GuidOf(pad)),
              (std::vector<std::string>{pad + ",Pad one,a:b0,platform:Linux,", pad + ",Pad two,a:b4,platform:LINUX,"}));
    EXPECT_EQ(mappings.For(GuidOf(mat)), (std::vector<std::string>{mat + ",Mat,a:b8,platform:linux,"}));
    EXPECT_TRUE(mappings.For(GuidOf(Guid("5e04", "8e03"))).empty()) << "another product";
}

TEST(ControllerMappings, AControllerIsOfferedTheLinesSdlCouldMatchItWith) {
    // SDL ignores the checksum and, failing an exact match, the version; every other byte
    // counts.
    const std::string line = Guid("5e04", "8e02", "1234", "1001") + ",Pad,a:b0,platform:Linux,";
    const ControllerMappings mappings(line + "\n", "Linux");
    const struct {
        std::string device;
        bool offered;
    } cases[] = {
        {Guid("5e04", "8e02", "1234", "1001"), true},
        {Guid("5e04", "8e02", "0000", "1001"), true},          // no checksum
        {Guid("5e04", "8e02", "abcd", "0002"), true},          // another checksum and version
        {"0500" + Guid("5e04", "8e02").substr(4), false},      // Bluetooth, not USB
        {Guid("5e04", "8e02").substr(0, 28) + "6800", false},  // another driver
    };
    for (const auto& c : cases) EXPECT_EQ(mappings.For(GuidOf(c.device)).size(), c.offered ? 1u : 0u) << c.device;
}

TEST(ControllerMappings, TheFileIsReadBoundedAndNamedWhenCutOrRefused) {
    TempAppFolder folder;
    const std::string path = folder.Path() + "gamecontrollerdb.txt";
    EXPECT_EQ(ReadControllerMappings(path, "Linux").note, "") << "no file: nothing to say";

    // A file of 4 GiB that takes no room on the disk: only its start is read.
    const std::string pad = Guid("5e04", "8e02") + ",Pad,a:b0,platform:Linux,";
    MakeSparseFile(path, pad + "\n" + pad, uintmax_t{4} << 30);
    const long long before = BytesReadSoFar();
    const ControllerMappingsFile huge = ReadControllerMappings(path, "Linux");
    EXPECT_LE(BytesReadSoFar() - before, static_cast<long long>(ControllerMappingsLimit) + 4096);
    EXPECT_EQ(huge.note, path + ": longer than 2 MiB; only the controller mappings in its first 2 MiB are taken");
    EXPECT_EQ(huge.mappings.Count(), 1u) << "the line cut short at the limit is not taken";

    fs::remove(path);
    fs::create_directory(path);
    EXPECT_EQ(ReadControllerMappings(path, "Linux").note,
              path + ": is a folder, not a file; no controller mappings are taken from it");
    fs::remove(path);
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadControllerMappings(path, "Linux").note,
              path + ": is a named pipe (FIFO), not a file; no controller mappings are taken from it");
}
