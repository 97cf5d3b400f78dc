#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "headless/HeadlessPlatform.h"
#include "platform/Io.h"
#include "platform/Surface.h"

TEST(Surface, BltMaskedTruthTable) {
    struct Case {
        Rgb dst, mask, chip, expected;
    };
    const Case cases[] = {
        {0x123456, Colour::Black, Colour::White, 0x123456},       // black mask, white chip: unchanged
        {0x123456, Colour::White, 0x00FF00, 0x00FF00},            // white mask: the chip's colour
        {0x123456, Colour::White, Colour::White, Colour::White},  // white mask and chip: white
        {0xFFFFFF, Colour::Black, 0x808000, 0x808000},            // coloured chip over black mask darkens (AND)
        {0x0F0F0F, 0x00FF00, 0xFFFF00, 0x0FFF0F & 0xFFFF00},      // bitwise on all three channels
    };
    for (const Case& c : cases) {
        Surface dst(1, 1, c.dst), mask(1, 1, c.mask), chip(1, 1, c.chip);
        BltMasked(chip, mask, 0, 0, 1, 1, dst, 0, 0);
        EXPECT_EQ(dst.At(0, 0), c.expected) << std::hex << c.dst << " " << c.mask << " " << c.chip;
    }
}

TEST(Surface, FillAndFrameIncludeBothCorners) {
    Surface s(10, 10);
    FillBox(s, 4, 5, 2, 3, Colour::White);  // corners given in any order
    EXPECT_EQ(s.At(2, 3), Colour::White);
    EXPECT_EQ(s.At(4, 5), Colour::White);
    EXPECT_EQ(s.At(5, 5), Colour::Black);
    EXPECT_EQ(s.At(4, 6), Colour::Black);
    EXPECT_EQ(s.At(1, 3), Colour::Black);

    Surface f(10, 10);
    FrameBox(f, 1, 1, 8, 6, Colour::Green);
    EXPECT_EQ(f.At(1, 1), Colour::Green);
    EXPECT_EQ(f.At(8, 6), Colour::Green);
    EXPECT_EQ(f.At(8, 1), Colour::Green);
    EXPECT_EQ(f.At(4, 3), Colour::Black);  // inside stays
}

TEST(Surface, DrawsAreClippedAtEveryEdge) {
    Surface src(4, 4, Colour::White);
    struct Case {
        int x, y;
        int paintedX, paintedY;  // a pixel that must be white
        int cleanX, cleanY;      // a pixel that must stay black
    };
    const Case cases[] = {
        {-2, 3, 1, 3, 2, 3},  // left edge
        {8, 3, 9, 3, 7, 3},   // right edge
        {3, -2, 3, 1, 3, 2},  // top edge
        {3, 8, 3, 9, 3, 7},   // bottom edge
    };
    for (const Case& c : cases) {
        Surface dst(10, 10);
        BltCopy(src, 0, 0, 4, 4, dst, c.x, c.y);
        EXPECT_EQ(dst.At(c.paintedX, c.paintedY), Colour::White) << c.x << "," << c.y;
        EXPECT_EQ(dst.At(c.cleanX, c.cleanY), Colour::Black) << c.x << "," << c.y;
        Surface masked(10, 10);
        BltMasked(src, src, 0, 0, 4, 4, masked, c.x, c.y);
        EXPECT_EQ(masked.At(c.paintedX, c.paintedY), Colour::White);
        FillBox(masked, -5, -5, 20, 20, Colour::Cyan);  // a box bigger than the surface
        EXPECT_EQ(masked.At(9, 9), Colour::Cyan);
    }
    // Reading outside the source leaves the destination alone.
    Surface dst(10, 10);
    BltCopy(src, 2, 2, 6, 6, dst, 0, 0);
    EXPECT_EQ(dst.At(1, 1), Colour::White);
    EXPECT_EQ(dst.At(2, 2), Colour::Black);
}

TEST(HeadlessKeys, TapBetweenTwoPollsIsSeenOnce) {
    HeadlessPlatform p(0);
    p.Tap(10, KeyC, 5);  // down at 10, up at 15
    EXPECT_FALSE(p.LaneKeyDown(KeyC));
    p.Idle(50);  // wakes at 10, the press
    p.Idle(50);  // wakes at 15, the release
    EXPECT_EQ(p.Now(), 15u);
    EXPECT_TRUE(p.LaneKeyDown(KeyC));   // up now, but pressed since the last query
    EXPECT_FALSE(p.LaneKeyDown(KeyC));  // reported once only
}

TEST(HeadlessKeys, HeldKeyReadsDownUntilReleased) {
    HeadlessPlatform p(0);
    p.Script("at 5 press X; at 40 release X");
    p.Idle(10);
    EXPECT_TRUE(p.LaneKeyDown(KeyX));
    EXPECT_TRUE(p.LaneKeyDown(KeyX));
    p.Idle(100);
    EXPECT_FALSE(p.LaneKeyDown(KeyX));
    EXPECT_THROW(p.Script("at 5 squeeze X"), std::invalid_argument);
}

TEST(Time, TickDifferencesSurviveTheWrap) {
    EXPECT_EQ(TickDiff(5u, 0xFFFFFFFBu), 10);
    EXPECT_EQ(TickDiff(0xFFFFFFFBu, 5u), -10);
    HeadlessPlatform p(0xFFFFFF00u);
    Io io(p, "/tmp");
    const uint32_t before = io.TickCount();
    WaitMs(io, 1000);  // crosses the wrap
    EXPECT_GE(TickDiff(io.TickCount(), before), 1000);
    EXPECT_LT(TickDiff(io.TickCount(), before), 1010);
}

TEST(Time, WaitMsZeroReturnsAfterOnePass) {
    HeadlessPlatform p(100);
    Io io(p, "/tmp");
    const int presents = p.PresentCount();
    WaitMs(io, 0);
    EXPECT_EQ(p.Now(), 100u);                   // no time passed
    EXPECT_EQ(p.PresentCount(), presents + 1);  // but it pumped once (showing the window)
}

TEST(Time, WaitMsEndsOnItsDeadlineWhateverThePresentCosts) {
    const struct {
        int ms, presentCost;
        bool windowChanged;  // whether the wait has a frame to show
        uint32_t endsAfter;
    } cases[] = {
        {70, 0, true, 70},     // free presents: exact
        {70, 4, true, 70},     // the present's 4 ms are part of the 70, not added to them
        {150, 4, true, 150},   // the same for FAILED's letters
        {70, 4, false, 70},    // nothing to show: nothing to pay
        {70, 100, true, 100},  // a present longer than the wait: it ends right after it
        {0, 4, true, 4},       // one pass, which shows the window
    };
    for (const auto& c : cases) {
        HeadlessPlatform p(1000);
        p.SetPresentCost(c.presentCost);
        Io io(p, "/tmp");
        if (c.windowChanged)
            io.window.MarkDirty();
        else
            io.window.ClearDirty();
        WaitMs(io, c.ms);
        EXPECT_EQ(p.Now() - 1000u, c.endsAfter) << c.ms << " ms, present " << c.presentCost << " ms";
    }
}

namespace {

// The headless platform with work run aside on threads, as the desktop platform runs it.
class AsidePlatform : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    bool StartAside(std::function<void()> work) override {
        std::thread(std::move(work)).detach();
        return true;
    }
};

}  // namespace

// Work run aside gives back its result or its exception, and the window is pumped (virtual
// time passes) while it runs, without showing the screen being drawn. The close box used meanwhile ends the program through the
// usual shutdown steps at once, without waiting for the work, which finishes unseen.
TEST(Time, WorkRunAsideKeepsTheWindowAnswering) {
    {
        AsidePlatform p(1000);
        Io io(p, "/tmp");
        const auto slow = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            return 42;
        };
        io.window.MarkDirty();  // a screen half drawn
        const int presents = p.PresentCount();
        EXPECT_EQ(RunAside<int>(io, slow), 42);
        EXPECT_GT(p.Now(), 1000u);                 // the window was pumped while the work ran
        EXPECT_EQ(p.PresentCount(), presents);     // but kept its last frame
        EXPECT_THROW(RunAside<int>(io, []() -> int { throw std::runtime_error("bad file"); }), std::runtime_error);
    }
    {
        AsidePlatform p(1000);
        p.CloseAt(1200);
        Io io(p, "/tmp");
        bool closed = false;
        io.onClose = [&] { closed = true; };
        auto finished = std::make_shared<std::promise<void>>();
        auto blocked = std::make_shared<std::promise<void>>();
        std::shared_future<void> unblock = blocked->get_future().share();
        EXPECT_THROW(RunAside<int>(io, [unblock, finished] { unblock.wait(); finished->set_value(); return 1; }),
                     ProgramEnd);
        EXPECT_TRUE(closed);
        std::future<void> done = finished->get_future();
        EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::timeout);  // not waited for
        blocked->set_value();
        EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    HeadlessPlatform inline_(1000);  // without threads the work runs in the caller, on no clock
    Io io(inline_, "/tmp");
    EXPECT_EQ(RunAside<int>(io, [] { return 7; }), 7);
    EXPECT_EQ(inline_.Now(), 1000u);
}

TEST(Paths, AppPathHasExactlyOneTrailingSeparator) {
    EXPECT_EQ(AppPathOf("/opt/game"), "/opt/game/");
    EXPECT_EQ(AppPathOf("/opt/game/"), "/opt/game/");
    EXPECT_EQ(AppPathOf("/"), "/");
    HeadlessPlatform p;
    Io io(p, "/opt/game/");
    EXPECT_EQ(io.DataPath, "/opt/game/data/");
}

TEST(Text, PrintsTransparentlyAndDrawsTheSymbols) {
    HeadlessPlatform p;
    Io io(p, "/tmp");
    EXPECT_EQ(io.text.LineHeight(12), 16);
    for (const char* text : {"◆", "♪", "←", "→", "これはQuillonde用のファイルではありません。"}) {
        Surface s(400, 40, 0x123456);
        io.text.Print(s, 2, 2, text, 18, Colour::Green);
        int glyph = 0, kept = 0;
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                glyph += s.At(x, y) == Colour::Green;
                kept += s.At(x, y) == 0x123456;
            }
        EXPECT_EQ(glyph + kept, s.Width() * s.Height()) << text;  // no other colour: not antialiased
        EXPECT_GT(glyph, 10) << text;
        EXPECT_GT(kept, 10000) << text;  // the background between glyphs is untouched
    }
}
