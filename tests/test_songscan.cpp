// The scan of the songs folders: songs at any depth with their packs, folders that cannot
// be played with their reason, what is passed over (link loops, FIFOs, huge files,
// unreadable folders), the cache, and where the folders are.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SongFixtures.h"
#include "TestSupport.h"
#include "files/Files.h"
#include "songs/SongCache.h"
#include "songs/SongList.h"
#include "songs/SongRoots.h"
#include "songs/SongScan.h"

namespace fs = std::filesystem;

namespace {

// Note 96 and note 97 give Expert two notes and note 60 gives Easy one, so songs made from this
// chart have two difficulties, Easy and then Expert.
std::string SmallMidi() {
    return MidiFile(0, 480, {MidiTrack(Join({{TempoEvent(0, 500000)}, Note(0, 96), Note(480, 97), Note(960, 60)}))});
}

// The audio files hold only the word audio, yet the tests expect such songs to be playable, so
// audio is judged by file name and size rather than by decoding.
void MakeSong(const std::string& folder, const std::string& title) {
    WriteBytes(folder + "/song.ini", "[song]\nname = " + title + "\nartist = Tester\n");
    WriteBytes(folder + "/notes.mid", SmallMidi());
    WriteBytes(folder + "/guitar.ogg", "audio");
    WriteBytes(folder + "/Song.ogg", "audio");
}

// Returns the first song with the title, or nullptr. Callers ASSERT the result before they
// dereference it.
const SongEntry* Find(const SongLibrary& library, const std::string& title) {
    for (const SongEntry& song : library.songs)
        if (song.title == title) return &song;
    return nullptr;
}

// Writes one "path: sentence" line for each passed-over item, in the library's order, and gives an
// empty string when nothing was passed over.
std::string Notes(const SongLibrary& library) {
    std::string all;
    for (const ScanNote& note : library.notes) all += note.path + ": " + note.sentence + "\n";
    return all;
}

}  // namespace

TEST(SongScan, FindsSongsAtAnyDepthWithTheFolderAboveAsTheirPack) {
    ScratchFolder root("vq-songscan");
    MakeSong(root / "songs/Pack One/First", "First");
    MakeSong(root / "songs/Loose", "Loose");
    MakeSong(root / "songs/a/b/c/Deep Pack/Deep", "Deep");
    // Hidden lies inside First's song folder, so it must not be listed: a folder holding a song is
    // not searched further.
    MakeSong(root / "songs/Pack One/First/inner/Hidden", "Hidden");  // inside a song: not searched
    WriteBytes(root / "songs/Chart Only/notes.chart",
               "[Song]\n{\nName = \"From The Chart\"\nResolution = 192\n}\n[SyncTrack]\n{\n0 = B 150000\n}\n"
               "[HardSingle]\n{\n0 = N 0 0\n96 = N 3 0\n}\n");
    WriteBytes(root / "songs/Chart Only/drums_2.opus", "audio");
    WriteBytes(root / "songs/Chart Only/drums.mp3", "audio");
    WriteBytes(root / "songs/Chart Only/album.jpg", "picture");
    WriteBytes(root / "songs/Chart Only/Background.PNG", "picture");

    // The missing root gives neither a note nor an unreadable library.
    const SongLibrary library = ScanSongs({root / "songs/", root / "missing/"}, "");
    EXPECT_TRUE(library.readable);
    EXPECT_EQ(Notes(library), "");
    std::vector<std::string> seen;
    for (const SongEntry& song : library.songs) seen.push_back(song.pack + "/" + song.title + ":" + song.fault);
    // Songs directly under a root have an empty pack. The list is ordered by pack and then by
    // title, so empty packs come first.
    EXPECT_EQ(seen, (std::vector<std::string>{"/From The Chart:", "/Loose:", "Deep Pack/Deep:", "Pack One/First:"}));

    const SongEntry* first = Find(library, "First");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->artist, "Tester");
    // Stems are in byte order. "Song.ogg" precedes "guitar.ogg" because uppercase letters sort
    // before lowercase, and "drums.mp3" precedes "drums_2.opus" because '.' sorts before '_'.
    EXPECT_EQ(first->stems, (std::vector<std::string>{"Song.ogg", "guitar.ogg"}));
    ASSERT_EQ(first->difficulties.size(), 2u);
    EXPECT_EQ(first->difficulties[0].difficulty, Easy);
    EXPECT_EQ(first->difficulties[1].difficulty, Expert);
    EXPECT_EQ(first->difficulties[1].notes, 2);
    const SongEntry* chart = Find(library, "From The Chart");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->stems, (std::vector<std::string>{"drums.mp3", "drums_2.opus"}));
    EXPECT_EQ(chart->banner, "album.jpg");
    // The uppercase name and extension of Background.PNG still select it as the background.
    EXPECT_EQ(chart->background, "Background.PNG");
    ASSERT_EQ(chart->difficulties.size(), 1u);
    // The chart has only a [HardSingle] section, so Hard is its one difficulty.
    EXPECT_EQ(chart->difficulties[0].difficulty, Hard);
}

TEST(SongScan, AFolderThatCannotBePlayedHasOneSentenceWhy) {
    ScratchFolder root("vq-songfaults");
    const std::string songs = root / "songs";
    struct Case {
        const char* folder;
        const char* fault;
    };
    MakeSong(songs + "/no audio", "x");
    fs::remove(songs + "/no audio/guitar.ogg");
    fs::remove(songs + "/no audio/Song.ogg");
    WriteBytes(songs + "/ini only/song.ini", "[song]\nname = y\n");
    MakeSong(songs + "/no notes", "z");
    WriteBytes(songs + "/no notes/notes.mid", MidiFile(0, 480, {MidiTrack({TempoEvent(0, 500000)})}));
    MakeSong(songs + "/fifo chart", "f");
    fs::remove(songs + "/fifo chart/notes.mid");
    // Opening a FIFO for reading waits for a writer, so the scan has to refuse it by its type
    // before reading, or this test would hang.
    ASSERT_EQ(mkfifo((songs + "/fifo chart/notes.mid").c_str(), 0644), 0);
    MakeSong(songs + "/huge chart", "h");
    // truncate makes a sparse 4 GiB file without writing its bytes. Only the size can be used to
    // refuse it.
    ASSERT_EQ(truncate((songs + "/huge chart/notes.mid").c_str(), 4LL << 30), 0);  // 4 GiB, sparse
    MakeSong(songs + "/huge audio", "a");
    ASSERT_EQ(truncate((songs + "/huge audio/guitar.ogg").c_str(), 4LL << 30), 0);
    MakeSong(songs + "/bad delay", "d");
    WriteBytes(songs + "/bad delay/song.ini", "[song]\nname = d\ndelay = later\n");
    MakeSong(songs + "/broken midi", "b");
    WriteBytes(songs + "/broken midi/notes.mid", SmallMidi().substr(0, 40));
    const Case cases[] = {
        {"no audio",
         "it has no audio (song, guitar, rhythm, bass, keys, drums, vocals or crowd as .ogg, .opus or .mp3)"},
        {"ini only", "it has a song.ini but neither notes.mid nor notes.chart"},
        {"no notes", "its notes.mid has no guitar notes in any difficulty"},
        {"fifo chart", "its notes.mid is a FIFO, not a file"},
        {"huge chart", "its notes.mid is larger than any chart (4096 MiB)"},
        {"huge audio", "its guitar.ogg is larger than any song's audio (4096 MiB)"},
        {"bad delay",
         "its song.ini gives the delay \"later\", which is not a number of milliseconds within ±10 minutes"},
        {"broken midi", "its notes.mid ends in the middle of a track"},
    };
    const long long readBefore = BytesReadSoFar();
    const SongLibrary library = ScanSongs({songs}, "");
    // All eight folders together may read under 1 MiB, which shows that the 4 GiB files were
    // refused by size and not read.
    EXPECT_LT(BytesReadSoFar() - readBefore, 1 << 20) << "a huge file was read";
    // A folder that cannot be played is still an entry, with its fault.
    ASSERT_EQ(library.songs.size(), std::size(cases));
    for (const Case& c : cases) {
        const auto song = std::find_if(library.songs.begin(), library.songs.end(),
                                       [&](const SongEntry& s) { return s.folder == songs + "/" + c.folder; });
        ASSERT_NE(song, library.songs.end()) << c.folder;
        EXPECT_EQ(song->fault, c.fault) << c.folder;
    }
    const std::string listing = SongListText(library, {songs});
    EXPECT_NE(listing.find("0 songs to play, 8 that cannot be played."), std::string::npos) << listing;
    // The list indents each such folder by two spaces and ends its sentence with a full stop.
    EXPECT_NE(listing.find("  " + songs + "/ini only: it has a song.ini but neither notes.mid nor notes.chart.\n"),
              std::string::npos);
}

TEST(SongScan, LinkLoopsFifosAndHugeFilesOutsideSongsArePassedOverWithASentence) {
    ScratchFolder root("vq-songloops");
    const std::string songs = root / "songs";
    MakeSong(songs + "/pack/song", "Song");
    // up points at songs, which holds pack, so following it would reach pack/up again without end.
    fs::create_directory_symlink("..", songs + "/pack/up");  // pack/up/pack/up/...
    // again reaches the same pack folder as songs/pack, which is searched under that path.
    fs::create_directory_symlink(songs + "/pack", songs + "/again");
    fs::create_symlink("nowhere", songs + "/dangling");
    fs::create_symlink("self", songs + "/self");
    ASSERT_EQ(mkfifo((songs + "/pack/a fifo").c_str(), 0644), 0);
    // This is a sparse 4 GiB file beside the song folder. The expected notes hold no line for it,
    // and the song still has no fault.
    const int fd = ::open((songs + "/pack/big.bin").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 4LL << 30), 0);
    ::close(fd);

    const SongLibrary library = ScanSongs({songs}, "");
    ASSERT_EQ(library.songs.size(), 1u);
    EXPECT_EQ(library.songs[0].fault, "");
    // The notes are in path order, and each kind of link gets its own sentence: a second path to a
    // searched folder, a missing target, a link back into an ancestor, and a link to itself.
    EXPECT_EQ(Notes(library),
              songs + "/again: leads to a folder already searched by another path\n" +  //
                  songs + "/dangling: is a symbolic link that leads nowhere\n" +        //
                  songs + "/pack/a fifo: is a FIFO, not a folder or a file\n" +         //
                  songs + "/pack/up: is a symbolic link that leads back into a folder holding it (a loop)\n" + songs +
                  "/self: is a symbolic link loop\n");
}

TEST(SongScan, AnUnreadableFolderGetsASentenceAndTheRestIsListed) {
    ScratchFolder root("vq-songlocked");
    const std::string songs = root / "songs";
    MakeSong(songs + "/open/song", "Open");
    MakeSong(songs + "/locked/song", "Locked");
    fs::permissions(songs + "/locked", fs::perms::none);
    fs::create_directories(root / "locked songs");
    fs::permissions(root / "locked songs", fs::perms::none);
    // Root reads every folder: the scan runs as nobody then, in a child.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The child drops to user and group 65534 only when it runs as root. Exit codes 3 and 4 mark a
    // failed setup or a failed write, and _exit skips the exit handlers and stdio flushing the
    // child inherited.
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const SongLibrary open = ScanSongs({songs}, "");
        const SongLibrary closed = ScanSongs({root / "locked songs"}, "");
        // The report holds the open scan's song count and readable flag, then its notes. It then
        // adds "readable" only if the locked root was read, then that scan's notes.
        std::string report = std::to_string(open.songs.size()) + (open.readable ? " readable\n" : "\n") + Notes(open) +
                             (closed.readable ? "readable\n" : "") + Notes(closed);
        if (write(ends[1], report.data(), report.size()) < 0) _exit(4);
        _exit(0);
    }
    // The parent closes its own write end, so read returns 0 once the child exits. Without this
    // the loop would never end.
    close(ends[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Any exit other than 0, including 3, 4 or a crash, fails the test before the report is
    // compared.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // A folder inside cannot be read: the rest is listed. A songs folder itself cannot: the
    // list is not whole (--songs ends with status 1).
    EXPECT_EQ(report, "1 readable\n" + songs + "/locked: cannot be read (Permission denied)\n" + root / "locked songs" +
                          ": cannot be read (Permission denied)\n");
}

TEST(SongCache, ALaterScanReadsOnlyWhatChangedAndADamagedLineCostsOnlyItsFolder) {
    ScratchFolder root("vq-songcache");
    const std::string songs = root / "songs";
    const std::string cache = root / "cache/vellquillonde/songs.cache";
    for (const char* name : {"a", "b", "c", "d"}) MakeSong(songs + "/pack/" + name, name);
    MakeSong(songs + "/pack/e", "e");
    fs::remove(songs + "/pack/e/guitar.ogg");
    fs::remove(songs + "/pack/e/Song.ogg");  // cannot be played: cached with its reason

    ScanProgress first;
    const SongLibrary before = ScanSongs({songs}, cache, &first);
    EXPECT_EQ(first.songs.load(), 5);
    EXPECT_EQ(first.read.load(), 5);
    // The cache's parent folders do not exist beforehand, so the scan has to create them.
    ASSERT_TRUE(fs::exists(cache));

    ScanProgress second;
    const SongLibrary again = ScanSongs({songs}, cache, &second);
    EXPECT_EQ(second.read.load(), 0);
    EXPECT_EQ(SongListText(again, {songs}), SongListText(before, {songs}));
    // e sorts fifth, and its reason for being unplayable comes back from the cache unchanged.
    EXPECT_EQ(again.songs[4].fault, before.songs[4].fault);
    // a's Expert hash is the same when taken from the cache as when read from the file.
    EXPECT_EQ(again.songs[0].difficulties[1].hash, before.songs[0].difficulties[1].hash);

    // A chart written over, a song taken away, a song added, a damaged cache line.
    WriteBytes(songs + "/pack/a/notes.mid",
               MidiFile(0, 480, {MidiTrack(Join({{TempoEvent(0, 400000)}, Note(0, 96), Note(240, 98)}))}));
    fs::remove_all(songs + "/pack/b");
    MakeSong(songs + "/pack/f", "f");
    std::string text = ReadFile(cache);
    const size_t line = text.find(songs + "/pack/c\t");
    ASSERT_NE(line, std::string::npos);
    // Replacing the tab after c's path with a space damages only that line, so only c is read
    // again.
    text.replace(text.find('\t', line), 1, " ");
    WriteBytes(cache, text);
    ScanProgress third;
    const SongLibrary after = ScanSongs({songs}, cache, &third);
    EXPECT_EQ(third.read.load(), 3);  // a (changed), c (damaged line), f (new)
    std::vector<std::string> titles;
    for (const SongEntry& song : after.songs) titles.push_back(song.title);
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "c", "d", "e", "f"}));
    // a's new chart has only notes 96 and 98, so Expert is now its first difficulty, and its hash
    // differs from the old Expert's.
    EXPECT_NE(after.songs[0].difficulties[0].hash, before.songs[0].difficulties[1].hash);
    // The rewritten cache holds five lines: b's line is gone and f's line is added.
    EXPECT_EQ(ReadSongCache(cache).size(), 5u);
}

TEST(SongRoots, ThePlayersSongsFolderAndForAPortableCopyTheOneBesideData) {
    ScratchFolder root("vq-songroots");
    // data/01.sdx beside the executable marks the portable copy. The installed executable's data
    // lies under prefix/share, so it gets no songs folder of its own.
    WriteBytes(root / "portable/data/01.sdx", "x");
    WriteBytes(root / "prefix/share/games/vellquillonde/data/01.sdx", "x");
    fs::create_directories(root / "prefix/games");
    const std::string portable = root / "portable/";
    const std::string installed = root / "prefix/games/";
    struct Case {
        std::string executable;
        SongEnvironment environment;
        std::vector<std::string> roots;
        std::string cache;
    };
    // The three environment values are data, cache and home, in that order. Empty or relative data
    // and cache values fall back to the .local/share and .cache folders under home. With no home
    // either, there are no roots and no cache file.
    const Case cases[] = {
        {portable,
         {"/xdg/data", "/xdg/cache", "/home/p"},
         {"/xdg/data/vellquillonde/songs/", portable + "songs/"},
         "/xdg/cache/vellquillonde/songs.cache"},
        {installed,
         {"", "", "/home/p"},
         {"/home/p/.local/share/vellquillonde/songs/"},
         "/home/p/.cache/vellquillonde/songs.cache"},
        {installed,
         {"relative", "relative", "/home/p"},
         {"/home/p/.local/share/vellquillonde/songs/"},
         "/home/p/.cache/vellquillonde/songs.cache"},
        {installed, {"", "", ""}, {}, ""},
    };
    for (const Case& c : cases) {
        const SongPlaces places = LocateSongPlaces(c.executable, c.environment);
        EXPECT_EQ(places.roots, c.roots) << c.executable;
        EXPECT_EQ(places.cacheFile, c.cache) << c.executable;
    }
}
