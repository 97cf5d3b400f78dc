// The save file "savedata.dat": hall of fame and song records, each line scrambled.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "records/Catalogue.h"

inline constexpr const char* SaveFileName = "savedata.dat";

// The 8-bit key of hall-of-fame line k (0..4) and of song record i (0..39).
uint8_t RankingLineKey(int k);
uint8_t SongLineKey(int i);
std::string EncodeLine(const std::string& text, uint8_t key);
std::string DecodeLine(const std::string& text, uint8_t key);

// Whether `path` can be opened for reading, or is a symbolic link (which is there, though
// never read or written through).
bool SaveFileExists(const std::string& path);
// Whether the save file of the folder `dataPath` is a symbolic link. The game neither
// reads nor writes through such a link: it could point at any file of the player's (one
// unpacked from an archive, say), and refusing keeps the link and that file as they are.
bool SaveFileIsLink(const std::string& dataPath);
// The number of lines in a save file: five of the hall of fame, then forty song records.
inline constexpr int SaveFileLines = RankingPlaces + SongSlots;

// Reads the save file "savedata.dat" of the folder `dataPath` over the tables and returns
// how many of its lines were missing or damaged (0 for a whole file). Only the first few
// kilobytes are read (a valid file holds about one): a longer file's lines beyond them
// count as missing. A save file that is a symbolic link, or cannot be read, reads as an
// empty one: every line missing.
int LoadSaveData(Catalogue& catalogue, const std::string& dataPath);
// The reader's work on the file's content. Each line is read into its own record, in the
// file's order; a line that is missing, cut short by the file's end, or fails its checks
// (a score that is not a number, a grade above "B") gives its record the
// default instead: the built-in one for the hall of fame and songs 0..15, while songs
// 16..39 keep what they hold. Default hall-of-fame lines put in the place of lost ones are
// sorted in below the higher scores. Returns the number of such lines.
int LoadSaveText(Catalogue& catalogue, std::string_view content);
// The file's content for the tables as they are (a new random letter for each locked song).
std::string SaveText(const Catalogue& catalogue, std::mt19937& random);
// Writes the save file of the folder `dataPath` atomically (a new temporary file with a
// unique name beside it, then flush and rename; see ReplaceFile). Returns false when it
// could not be written, or when the save file is a symbolic link; the old file (or the link
// and what it points to) is then left as it was, and no temporary file remains.
bool WriteSaveData(const Catalogue& catalogue, const std::string& dataPath, std::mt19937& random);
