// `vqchart import`: a song folder's charts converted into the game's steps, with what the
// conversion did to each difficulty, and the chart text of each written on request.
#pragma once

#include <ostream>
#include <string>

// Prints the report of the folder `folder`; with a non-empty `outFolder`, writes
// easy.txt ... expert.txt there. Returns the exit status (0, or 1 when the folder cannot
// be played or a file cannot be written).
int ImportSong(const std::string& folder, const std::string& outFolder, std::ostream& out, std::ostream& errors);

// When `file` is an own song's chart text (its fifth line says where step 0 starts), prints
// what `vqchart check` says of it and returns true, with `status` the exit status; false
// for any other file, which the shipped charts' loader then checks.
bool CheckOwnChart(const std::string& file, std::ostream& out, int& status);
