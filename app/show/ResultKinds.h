// What a show can be written as, told by the result file's extension: one
// list for the command line and the window.
#pragma once

#include <string>
#include <vector>

enum class ResultKind { Movie, Video };

struct ResultKindInfo {
  ResultKind Kind;
  const char* Extension;  // with its dot, lower case
  const char* Name;       // "Flash movie", "MP4 video", ...
};

// Every kind of result, the default (.swf) first.
const std::vector<ResultKindInfo>& ResultKinds();
// The kind of a result file by its extension in any letter case, or null when
// the name ends in none of them.
const ResultKindInfo* ResultKindOf(const std::string& path);
// "FILE: a result is .swf (Flash movie), .mp4 (MP4 video) or .webm (WebM
// video), not .jpg": why a name is no result, for an error line.
std::string ResultKindProblem(const std::string& path);
