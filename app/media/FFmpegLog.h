// FFmpeg's log, set up in one place for every user of its libraries: nothing
// reaches the terminal (errors reach the user through exceptions), and the
// last error line is kept for the message of a failure.
#pragma once

#include <cstdint>
#include <string>

// Takes over the libraries' log; safe to call any number of times, from any
// thread.
void SetUpFFmpegLog();
// The count of error lines logged so far: a mark for LogSince.
uint64_t LogMark();
// The last error line logged after mark, or "".
std::string LogSince(uint64_t mark);
