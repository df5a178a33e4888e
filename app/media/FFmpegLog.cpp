/*
 * Routes the libraries' log into one process-wide keeper. Only error lines are kept, flattened to
 * one line, and only the latest is kept, with a running count. A caller takes a mark before a call
 * and afterwards asks for any error line logged since that mark.
 */
#include "app/media/FFmpegLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

struct LogKeeper {
  std::mutex Mutex;
  std::string Last;
  uint64_t Count = 0;  // error lines seen so far
};

LogKeeper& Keeper() {
  static LogKeeper keeper;
  return keeper;
}

void KeepLogLine(void*, int level, const char* format, va_list args) {
  // Lower levels are more severe, so warnings, information and debug lines are dropped here.
  if (level > AV_LOG_ERROR) return;
  char line[512];
  // Longer lines are cut to 511 characters.
  std::vsnprintf(line, sizeof line, format, args);
  std::string text = line;
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return;
  LogKeeper& k = Keeper();
  std::lock_guard<std::mutex> lock(k.Mutex);
  k.Last = std::move(text);
  ++k.Count;
}

}  // namespace

void SetUpFFmpegLog() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(KeepLogLine); });
}

uint64_t LogMark() {
  LogKeeper& k = Keeper();
  std::lock_guard<std::mutex> lock(k.Mutex);
  return k.Count;
}

std::string LogSince(uint64_t mark) {
  LogKeeper& k = Keeper();
  std::lock_guard<std::mutex> lock(k.Mutex);
  return k.Count > mark ? k.Last : std::string();
}
