// Suggestions for mistyped names: "--fdae" is most likely "--fade".
#pragma once

#include <string>
#include <vector>

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn a into b (optimal string alignment).
std::size_t EditDistance(const std::string& a, const std::string& b);
// The candidate closest to word, letters compared without regard to case,
// or "" when none is close enough to be meant: at most 2 edits away, and
// fewer edits than word has characters.
std::string NearestName(const std::string& word, const std::vector<std::string>& candidates);
