/*
 * Walks the songs folders depth first and builds the SongLibrary, reusing cached entries where
 * they still match. ScanSongs loads the cache, calls Scan::Root for each root in order, and then
 * calls Finish, which sorts the results and writes the cache. Finish must come last because it
 * moves the library out. Folder lists a folder: one holding any song file name goes to Song, and
 * otherwise its subfolders go through Child back into Folder. Problems are recorded as ScanNotes
 * rather than stopping the scan.
 */
#include "songs/SongScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "songs/SongCache.h"

namespace {

using FolderId = std::pair<dev_t, ino_t>;

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Only reached for entries that stat shows are neither a folder nor an ordinary file, so anything
// that is not a FIFO or socket is called a device.
std::string KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    return "a device";
}

class Scan {
public:
    // cache_ is the previous run's list; fresh_ collects this run's entries, keyed by folder, to
    // become the next cache.
    Scan(SongCache cache, ScanProgress* progress) : cache_(std::move(cache)), progress_(progress) {}

    void Root(const std::string& root) {
        std::string folder = root;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        struct stat info {};
        // A root that does not exist is passed over silently; any other failure is noted and marks
        // the library unreadable.
        if (::stat(folder.c_str(), &info) != 0) {
            if (errno != ENOENT) Note(folder, std::string("cannot be looked at (") + std::strerror(errno) + ")");
            if (errno != ENOENT) library_.readable = false;
            return;
        }
        if (!S_ISDIR(info.st_mode)) {
            Note(folder, "is not a folder; songs go in a folder of that name");
            return;
        }
        std::vector<FolderId> path;
        // path holds the ids of the folders above the current one, and it starts empty for each
        // root.
        if (!Folder(folder, "", 0, {info.st_dev, info.st_ino}, path)) library_.readable = false;
    }

    SongLibrary Finish(const std::string& cacheFile) {
        // Sorts case-insensitively by pack, then by title, with the folder path breaking ties so
        // the order is total.
        std::sort(library_.songs.begin(), library_.songs.end(), [](const SongEntry& a, const SongEntry& b) {
            const std::string pa = Lower(a.pack), pb = Lower(b.pack);
            if (pa != pb) return pa < pb;
            const std::string ta = Lower(a.title), tb = Lower(b.title);
            return ta != tb ? ta < tb : a.folder < b.folder;
        });
        std::sort(library_.notes.begin(), library_.notes.end(),
                  [](const ScanNote& a, const ScanNote& b) { return a.path < b.path; });
        // The cache is written only when some folder was read afresh or the song count differs
        // from the cache's, which covers folders that disappeared.
        if (!cacheFile.empty() && (changed_ || fresh_.size() != cache_.size())) WriteSongCache(cacheFile, fresh_);
        return std::move(library_);
    }

private:
    void Note(const std::string& path, const std::string& sentence) { library_.notes.push_back({path, sentence}); }

    // Looks into `folder` (whose id is `id`, reached through the folders of `path`; a song
    // there belongs to `pack`). False when it cannot be read.
    bool Folder(const std::string& folder, const std::string& pack, int depth, FolderId id,
                std::vector<FolderId>& path) {
        // An id among the ancestors means a link leads back up; an id seen anywhere before means
        // the same folder was reached twice. Both cases are noted and count as read.
        if (std::find(path.begin(), path.end(), id) != path.end()) {
            Note(folder, "is a symbolic link that leads back into a folder holding it (a loop)");
            return true;
        }
        if (!visited_.insert(id).second) {
            Note(folder, "leads to a folder already searched by another path");
            return true;
        }
        // Only the first folder past the cap is noted; later ones return quietly.
        if (++scanned_ > MaxScannedFolders) {
            if (scanned_ == MaxScannedFolders + 1)
                Note(folder, "is past the " + std::to_string(MaxScannedFolders) +
                                 " folders searched; the rest are passed over");
            return true;
        }
        if (progress_) ++progress_->folders;
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) {
            Note(folder, std::string("cannot be read (") + std::strerror(errno) + ")");
            return false;
        }
        std::vector<std::string> names;
        bool song = false;
        size_t seen = 0;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string entryName = entry->d_name;
            if (entryName == "." || entryName == "..") continue;
            if (++seen > MaxFolderEntries) {
                Note(folder,
                     "holds more than " + std::to_string(MaxFolderEntries) + " entries; the rest are passed over");
                break;
            }
            // A single song file name makes the whole folder a song, and its subfolders are then
            // not searched.
            song = song || IsSongFileName(entryName);
            names.push_back(entryName);
        }
        ::closedir(listing);
        if (song) {
            Song(folder, pack);
            return true;
        }
        // Sorted names give the same scan order on every run, and so the same pack for a folder
        // reachable two ways.
        std::sort(names.begin(), names.end());
        path.push_back(id);
        // A song in a songs folder itself has no pack; one deeper belongs to the folder above it.
        const std::string childPack = depth == 0 ? "" : folder.substr(folder.rfind('/') + 1);
        // Folders themselves first, then links to folders: a pack that is also linked
        // elsewhere is listed under its own name.
        for (const bool links : {false, true})
            for (const std::string& entryName : names) {
                if (entryName.front() == '.') continue;  // hidden
                const std::string child = folder + "/" + entryName;
                struct stat link {};
                // lstat does not follow links, so each entry belongs to exactly one pass; an entry
                // whose lstat fails is skipped without a note.
                if (::lstat(child.c_str(), &link) != 0 || S_ISLNK(link.st_mode) != links) continue;
                Child(child, childPack, depth, path);
            }
        path.pop_back();
        return true;
    }

    void Child(const std::string& child, const std::string& pack, int depth, std::vector<FolderId>& path) {
        struct stat info {};
        // stat follows links, so a failure here is reported as a link problem; ELOOP means the
        // chain of links loops.
        if (::stat(child.c_str(), &info) != 0) {
            Note(child, errno == ELOOP ? "is a symbolic link loop"
                                       : "is a symbolic link that leads nowhere");
            return;
        }
        if (S_ISDIR(info.st_mode)) {
            // depth counts folders below the root, so a child at MaxFolderDepth + 1 is noted and
            // skipped.
            if (depth + 1 > MaxFolderDepth) {
                Note(child, "lies deeper than " + std::to_string(MaxFolderDepth) + " folders; not searched");
                return;
            }
            Folder(child, pack, depth + 1, {info.st_dev, info.st_ino}, path);
        } else if (!S_ISREG(info.st_mode)) {
            Note(child, "is " + KindOf(info.st_mode) + ", not a folder or a file");
        }
    }

    void Song(const std::string& folder, const std::string& pack) {
        if (progress_) ++progress_->songs;
        const std::string signature = FolderSignature(folder);
        const auto cached = cache_.find(folder);
        // A cached entry is reused only when the signature still matches and the pack is the same.
        // It is also copied into fresh_ so the next cache keeps it.
        if (cached != cache_.end() && cached->second.signature == signature && cached->second.entry.pack == pack) {
            library_.songs.push_back(cached->second.entry);
            fresh_[folder] = cached->second;
            return;
        }
        if (progress_) ++progress_->read;
        // Any fresh read marks the cache for rewriting in Finish.
        changed_ = true;
        SongEntry entry = ReadSongFolder(folder, pack);
        fresh_[folder] = {signature, entry};
        library_.songs.push_back(std::move(entry));
    }

    SongCache cache_;
    SongCache fresh_;
    ScanProgress* progress_;
    SongLibrary library_;
    std::set<FolderId> visited_;
    int scanned_ = 0;
    bool changed_ = false;
};

}  // namespace

SongLibrary ScanSongs(const std::vector<std::string>& roots, const std::string& cacheFile, ScanProgress* progress) {
    // Without a cache file, the scan starts from an empty cache and Finish writes nothing.
    Scan scan(cacheFile.empty() ? SongCache{} : ReadSongCache(cacheFile), progress);
    for (const std::string& root : roots) scan.Root(root);
    return scan.Finish(cacheFile);
}
