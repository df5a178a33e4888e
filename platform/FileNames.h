// Small text helpers for file names: folders, relative names, extensions.
#pragma once

#include <string>

// The folder of a file name: the part before its last slash ("." when there
// is none, "/" for a file in the root).
std::string FolderOf(const std::string& path);

// path relative to folder when it lies inside it, else path as it is.
std::string RelativeTo(const std::string& path, const std::string& folder);

// True when s ends in tail, letters compared without regard to case (tail
// in lower case).
bool EndsWithNoCase(const std::string& s, const std::string& tail);

// s with its ASCII letters in upper case.
std::string UpperCase(std::string s);
