// The picture loaders read a file's declared size first and refuse what is too large or
// of a format whose size they cannot read, before any decoder sets up the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "CraftedPictures.h"
#include "TestSupport.h"
#include "pictures/PictureHeader.h"
#include "pictures/Pictures.h"

namespace {

struct LoadReport {
    bool empty = false;
    bool threw = false;
    char message[400] = {};
    long peakAddedKiB = 0;
};

// Loads in a child process whose address space is held to what it has plus `headroomKiB`
// (512 MiB unless told), so a loader that trusts a huge header fails this test instead of
// taking the machine down. The child's peak resident memory is reset just before the load.
// Any exception but the general loader's own error is reported as unexpected; a loader
// that loops for ever fails the test as a crash.
bool LoadInChild(const std::string& path, bool png, LoadReport& report, long headroomKiB = 512 * 1024) {
    return RunInChild(report, headroomKiB, [&](LoadReport& out) {
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = ProcessStatusKiB("VmHWM:");
        try {
            out.empty = (png ? LoadPng(path) : LoadPicture(path)).Empty();
        } catch (const PictureError& error) {
            out.threw = true;
            std::snprintf(out.message, sizeof out.message, "%s", error.what());
        } catch (const std::exception& error) {
            std::snprintf(out.message, sizeof out.message, "unexpected exception: %s", error.what());
        } catch (...) {
            std::snprintf(out.message, sizeof out.message, "unexpected exception");
        }
        out.peakAddedKiB = ProcessStatusKiB("VmHWM:") - before;
    });
}

PictureHeader HeaderOf(const std::string& bytes) {
    MemoryPictureBytes source(bytes.data(), bytes.size());
    return ReadPictureHeader(source);
}

}  // namespace

TEST(Pictures, HugeDeclaredSizesAreRefusedBeforeDecoding) {
    const uint32_t huge = 30000;
    std::string coreBmp = crafted::Bmp(1, 1);  // the old 12-byte header with 16-bit sizes
    coreBmp[14] = 12;
    coreBmp[18] = coreBmp[20] = static_cast<char>(huge & 0xFF);
    coreBmp[19] = coreBmp[21] = static_cast<char>(huge >> 8);
    const struct {
        const char* name;
        std::string bytes;
        bool png;  // through LoadPng, which gives an empty picture; else the general loader
    } cases[] = {
        {"huge.png", crafted::PngHeader(huge, huge), true},
        {"mid.png", crafted::PngHeader(8000, 8000), true},  // fits the address limit: shows the peak
        {"huge.png", crafted::PngHeader(huge, huge), false},
        {"huge.bmp", crafted::Bmp(huge, huge), false},
        {"topdown.bmp", crafted::Bmp(huge, -static_cast<int32_t>(huge)), false},
        {"core.bmp", coreBmp, false},
        {"huge.gif", crafted::Gif(huge, huge, 4), false},
        {"frame.gif", crafted::GifFrame(huge, huge), false},
        {"huge.jpg", crafted::JpegHeader(huge, huge), false},
        {"huge.ico", crafted::Icon(1, huge, huge), false},
        {"huge.cur", crafted::Icon(2, huge, huge), false},
        {"wide.bmp", crafted::Bmp(4097, 1), false},
    };
    TempAppFolder folder;
    for (const auto& c : cases) {
        folder.WriteData(c.name, c.bytes);
        EXPECT_LT(c.bytes.size(), 100u) << c.name;
        LoadReport report;
        ASSERT_TRUE(LoadInChild(folder.Data() + c.name, c.png, report)) << c.name << ": the load crashed";
        EXPECT_LT(report.peakAddedKiB, 64 * 1024) << c.name;
        if (c.png) {
            EXPECT_TRUE(report.empty && !report.threw) << c.name << ": " << report.message;
            continue;
        }
        ASSERT_TRUE(report.threw) << c.name;
        const std::string message = report.message;
        EXPECT_NE(message.find("Invalid picture: " + folder.Data() + c.name), std::string::npos) << message;
        EXPECT_NE(message.find("the game takes at most 4096 x 4096 pixels and 64 MiB"), std::string::npos) << message;
        const bool wide = std::string(c.name) == "wide.bmp";
        EXPECT_NE(message.find(wide ? "4097 x 1 pixels" : "30000 x 30000 pixels"), std::string::npos) << message;
    }
}

TEST(Pictures, TheLimitsAreInclusiveAndUnreadableHeadersAreRefused) {
    const struct {
        const char* what;
        std::string bytes;
        const char* refusal;  // the start of the refusal; "" when the picture may be decoded
    } cases[] = {
        {"largest", crafted::Bmp(4096, 4096), ""},
        {"one too wide", crafted::Bmp(4097, 1), "the BMP header declares 4097 x 1 pixels"},
        {"one too tall", crafted::JpegHeader(1, 4097), "the JPEG header declares 1 x 4097 pixels"},
        {"empty", crafted::PngHeader(0, 10), "the PNG header declares 0 x 10 pixels"},
        {"cut", crafted::PngHeader(10, 10).substr(0, 20), "a damaged PNG file"},
        {"no image", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), "a damaged GIF file: it holds no image"},
        {"tiff", std::string("II*\0\x08\0\0\0", 8), "not a picture format the game reads"},
        {"text", "not a picture", "not a picture format the game reads"},
    };
    for (const auto& c : cases) {
        const std::string refusal = PictureRefusal(HeaderOf(c.bytes));
        if (*c.refusal == 0) {
            EXPECT_EQ(refusal, "") << c.what;
        } else {
            EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << c.what << ": " << refusal;
        }
    }
}

TEST(Pictures, EveryReadFormatStillDecodes) {
    TempAppFolder folder;
    ASSERT_TRUE(SavePng(Surface(7, 5, 0x00FF00), folder.Data() + "small.png"));
    folder.WriteData("small.bmp", crafted::SolidBmp(7, 5, 0x123456));
    folder.WriteData("small.gif", crafted::Gif(7, 5, 35));
    folder.WriteData("small.ico", crafted::SolidIcon(1, 7, 5, 0xABCDEF));
    folder.WriteData("small.cur", crafted::SolidIcon(2, 7, 5, 0xABCDEF));
    const struct {
        std::string path;
        int width, height;
        Rgb pixel;  // at (3, 2)
    } cases[] = {
        {folder.Data() + "small.png", 7, 5, 0x00FF00}, {folder.Data() + "small.bmp", 7, 5, 0x123456},
        {folder.Data() + "small.gif", 7, 5, 0xFF0000}, {folder.Data() + "small.ico", 7, 5, 0xABCDEF},
        {folder.Data() + "small.cur", 7, 5, 0xABCDEF}, {std::string(VQ_GAME_DIR) + "/data/wis_bg.jpg", 320, 320, 0},
    };
    for (const auto& c : cases) {
        const Surface picture = LoadPicture(c.path);
        EXPECT_EQ(picture.Width(), c.width) << c.path;
        EXPECT_EQ(picture.Height(), c.height) << c.path;
        if (c.pixel != 0) {
            EXPECT_EQ(picture.At(3, 2), c.pixel) << c.path;
        }
    }
    EXPECT_EQ(LoadPng(folder.Data() + "small.png").At(3, 2), 0x00FF00u);
    EXPECT_TRUE(LoadPng(folder.Data() + "small.bmp").Empty());
}

// GIF pictures are decoded by giflib: rows in order or interlaced, and a
// file whose image data names a code beyond the LZW table (on which SDL2_image's decoder
// runs past its stack and crashes) is refused.
TEST(Pictures, GifImagesDecodeAndDamagedDataIsRefused) {
    const std::string fixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/pictures/";
    const Rgb colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    for (const char* name : {"pattern.gif", "pattern-interlaced.gif"}) {
        const Surface picture = LoadPicture(fixtures + name);
        ASSERT_EQ(picture.Width(), 9) << name;
        ASSERT_EQ(picture.Height(), 7) << name;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(picture.At(x, y), colours[(y + (x >= 5)) % 4]) << name << " at " << x << "," << y;
    }
    try {
        LoadPicture(fixtures + "lzw-beyond-table.gif");
        ADD_FAILURE() << "decoded";
    } catch (const PictureError& error) {
        EXPECT_NE(std::string(error.what()).find("its image data is damaged"), std::string::npos) << error.what();
    }
    // Image data that ends early leaves the rest of the picture in colour 0 (red here).
    std::string cut = crafted::Gif(7, 5, 10, 1);
    const Surface partial = LoadPictureFromMemory(cut.data(), cut.size());
    EXPECT_EQ(partial.At(2, 1), 0x0000FFu);
    EXPECT_EQ(partial.At(6, 4), 0xFF0000u);
}

// Small GIFs with random compressed data, as a hostile user makes them (SDL2_image's
// decoder crashed on some of these): each, through both loaders, from a file and from
// memory, gives a picture of its declared size, an empty picture or the loader's error.
TEST(Pictures, RandomGifsNeverCrashALoader) {
    std::mt19937 random(17);
    TempAppFolder folder;
    const std::string path = folder.Data() + "random.gif";
    int decoded = 0;
    for (int i = 0; i < 200; ++i) {
        const std::string gif = crafted::RandomGif(random);
        folder.WriteData("random.gif", gif);
        const PictureHeader header = HeaderOf(gif);
        EXPECT_TRUE(LoadPng(path).Empty()) << i;
        EXPECT_TRUE(LoadPngFromMemory(gif.data(), gif.size()).Empty()) << i;
        for (const bool fromFile : {true, false}) {
            try {
                const Surface picture = fromFile ? LoadPicture(path) : LoadPictureFromMemory(gif.data(), gif.size());
                EXPECT_EQ(picture.Width(), header.width) << i;
                EXPECT_EQ(picture.Height(), header.height) << i;
                decoded += fromFile;
            } catch (const PictureError& error) {
                EXPECT_NE(std::string(error.what()).find("Invalid picture: "), std::string::npos) << error.what();
            }
        }
    }
    // Most random data is refused; a few files decode (a first code that happens to clear).
    EXPECT_LT(decoded, 200);
}

// Out of memory inside a loader is the loader's own failure. Under an address-space limit
// too low for a 4096 x 4096 picture (within the size bound), loading one gives an empty
// picture from the PNG loader and "Invalid picture" with the reason from the general one.
TEST(Pictures, OutOfMemoryIsTheLoadersOwnFailure) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer reserves address space of its own";
#endif
    TempAppFolder folder;
    folder.WriteData("big.gif", crafted::Gif(4096, 4096, 4));
    folder.WriteData("big.png", crafted::PngHeader(4096, 4096));
    folder.WriteData("big.bmp", crafted::Bmp(4096, 4096));
    const struct {
        const char* name;
        bool png;
    } cases[] = {{"big.gif", false}, {"big.bmp", false}, {"big.png", false}, {"big.png", true}, {"big.gif", true}};
    for (const auto& c : cases) {
        LoadReport report;
        ASSERT_TRUE(LoadInChild(folder.Data() + c.name, c.png, report, 24 * 1024)) << c.name << ": the load crashed";
        const std::string message = report.message;
        if (c.png) {
            EXPECT_TRUE(report.empty && !report.threw) << c.name << ": " << message;
        } else {
            EXPECT_TRUE(report.threw) << c.name << ": " << message;
            EXPECT_NE(message.find("Invalid picture: " + folder.Data() + c.name + " ("), std::string::npos) << message;
        }
    }
}

// PNG files that make the decoder read past their end: SDL2_image's PNG reader went on
// reading its stale buffer as more chunks, for ever (164 bytes), or skipped a chunk
// declared 1.6 GB long through 1.6 GB of reads (192 bytes). Both loaders refuse them as
// cut short.
TEST(Pictures, PngReadPastItsEndIsRefused) {
    const std::string fixtures = std::string(VQ_SOURCE_DIR) + "/tests/fixtures/pictures/";
    for (const bool png : {true, false})
        for (const char* name : {"png-chunks-past-end.png", "png-chunk-past-end.png"}) {
            const std::string path = fixtures + name;
            LoadReport report;
            ASSERT_TRUE(LoadInChild(path, png, report)) << name << ": the load crashed or hung";
            if (png) {
                EXPECT_TRUE(report.empty && !report.threw) << name << ": " << report.message;
            } else {
                EXPECT_TRUE(report.threw) << name << ": " << report.message;
                EXPECT_NE(std::string(report.message).find("(it is cut short)"), std::string::npos) << report.message;
            }
        }
}
