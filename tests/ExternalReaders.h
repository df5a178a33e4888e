// Runs the independent SWF readers (tests/tools/check_swf) over a file.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Returns what the readers complained about (empty when they are content).
// Readers that are not installed are a complaint too: scripts/install-deps
// installs them, and a check that cannot run must not pass.
inline std::string ExternalReaderComplaints(const std::string& file, bool decode = false) {
  std::string cmd = std::string(SOURCE_DIR) + "/tests/tools/check_swf '" + file + "'" +
                    (decode ? " --decode" : "") + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "cannot run " + cmd;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  int status = pclose(p);
  int rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (rc == 77) return "standard SWF readers missing (run scripts/install-deps): " + out;
  if (rc != 0 && out.empty()) out = "exit " + std::to_string(rc);
  return rc == 0 ? "" : out;
}
