// Words read back from a picture by OCR (Debian's tesseract-ocr with its
// English, Norwegian and Greek data), for tests of what a person reads on the screen.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

// What tesseract reads in a PNG with the given languages ("eng", "eng+ell").
// A missing tesseract gives a text that says so, which no expected word is
// found in: a check that cannot run must not pass (scripts/install-deps
// installs it).
inline std::string OcrText(const std::string& png, const std::string& languages) {
  const std::string cmd = "tesseract '" + png + "' - -l " + languages + " 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "(cannot run tesseract)";
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  const int status = pclose(p);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "(tesseract failed; run scripts/install-deps) " + out;
  return out;
}

// The words of expected that are not in text.
inline std::vector<std::string> MissingWords(const std::string& text,
                                             const std::vector<std::string>& expected) {
  std::vector<std::string> missing;
  for (const std::string& w : expected)
    if (text.find(w) == std::string::npos) missing.push_back(w);
  return missing;
}

// One case of the OCR tests: a show file, the language data to read it
// with, and the words a person must be able to read on its last slide.
struct OcrShow {
  const char* Name;
  const char* ShowFile;  // the image is ramp.bmp
  const char* Languages;
  std::vector<std::string> Words;
};

// Test listings name a show by its name, not its bytes.
inline void PrintTo(const OcrShow& show, std::ostream* os) {
  *os << show.Name;
}

inline const std::vector<OcrShow>& OcrShows() {
  static const std::vector<OcrShow> shows = {
      {"title",
       "1\tramp.bmp\n#title Summer 2026 | Norway and Sweden\n",
       "eng",
       {"Summer", "2026", "Norway", "Sweden"}},
      // The English data reads "Å" as "A"; the Norwegian data knows it.
      {"caption",
       "1\tramp.bmp\t\xC3\x85lesund, the harbour at dawn\n",
       "nor+eng",
       {"\xC3\x85lesund", "harbour", "dawn"}},
      // "Good morning, Athens".
      {"greek",
       "1\tramp.bmp\t\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 "
       "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1\n",
       "ell",
       {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1"}},
  };
  return shows;
}

inline std::string JoinWords(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : ", ") + w;
  return s;
}
