#include "app/show/ShowFile.h"

#include "platform/FileNames.h"
#include "platform/OutputFile.h"

namespace {

// The folder part of a file name with its slash ("" when there is none),
// for names in the file to be read against.
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

std::string Resolve(const std::string& path, const std::string& folder) {
  if (path.empty() || path[0] == '/') return path;
  return folder + path;
}

// "#title Summer 2026 | Norway and Sweden": the title and the second line.
ImageRow TitleLine(const std::string& value, double delay, const std::string& where) {
  const std::size_t bar = value.find('|');
  const std::string title = Trim(value.substr(0, bar));
  const std::string subtitle = bar == std::string::npos ? "" : Trim(value.substr(bar + 1));
  if (title.empty())
    throw EShowOptionError(where + ": #title needs a title (#title TITLE | SUBTITLE)");
  return ImageRow::TitleRow(title, subtitle, delay);
}

// A caption as one line of a show file: tabs and line breaks become spaces.
std::string CaptionField(const std::string& caption) {
  std::string field = caption;
  for (char& c : field)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return field;
}

// A title slide's lines: its delay, then the title (a '|' in the title
// itself would start the second line, so it becomes a '/').
std::string TitleLines(const ImageRow& row) {
  std::string title = CaptionField(row.Title), subtitle = CaptionField(row.Subtitle);
  for (std::string* s : {&title, &subtitle})
    for (char& c : *s)
      if (c == '|') c = '/';
  return "#delay " + DelayText(row.Delay) + "\n#title " + title +
         (subtitle.empty() ? "" : " | " + subtitle) + "\n";
}

}  // namespace

ShowDocument ParseShowText(const std::string& text, const std::string& name,
                           const std::string& folder, double delaySeconds, bool expandFolders) {
  ShowDocument show;
  double delay = delaySeconds;
  // A byte-order mark, as some editors write, is no part of the first line.
  std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (int lineNo = 1; start < text.size(); ++lineNo) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = name + ":" + std::to_string(lineNo);
    // A NUL would cut the path short without a word.
    if (line.find('\0') != std::string::npos)
      throw EShowOptionError(where + ": the line holds a NUL byte");
    if (Trim(line).empty()) continue;

    if (line[0] == '#') {
      const std::string body = line.substr(1);
      const std::size_t gap = body.find_first_of(" \t");
      const std::string word = body.substr(0, gap);
      const std::string value = gap == std::string::npos ? "" : Trim(body.substr(gap));
      if (word == "title") {
        show.Rows.push_back(TitleLine(value, delay, where));
        continue;
      }
      if (!FindShowOption(word)) {
        // "# text" is a comment; "#word" is meant as a directive.
        if (!body.empty() && body[0] >= 'a' && body[0] <= 'z') {
          const std::string nearest = NearestShowOption(word);
          show.Warnings.push_back(where + ": unknown directive #" + word + ", line ignored" +
                                  (nearest.empty() ? "" : " (did you mean #" + nearest + "?)"));
        }
        continue;
      }
      if (word == "delay") {
        delay = ParseDelaySeconds(value, where);
        continue;
      }
      // Checked now, so that the error names the line.
      SlideShowSettings scratch;
      ApplyShowOption(scratch, word, value, where);
      const bool isFile = word == "output" || word == "music";
      show.Directives.emplace_back(word, isFile ? Resolve(value, folder) : value);
      continue;
    }

    double rowDelay = delay;
    std::string path = line;
    std::string caption;
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      rowDelay = ParseDelaySeconds(line.substr(0, tab), where);
      path = line.substr(tab + 1);
      // A second tab starts the slide's caption.
      const std::size_t second = path.find('\t');
      if (second != std::string::npos) {
        caption = Trim(path.substr(second + 1));
        path.resize(second);
      }
    }
    if (path.empty()) throw EShowOptionError(where + ": the line has no file name");
    path = Resolve(path, folder);
    std::vector<std::string> files;
    if (expandFolders && IsFolder(path)) {
      CollectImageFiles(path, true, files);
      if (files.empty()) show.EmptyFolders.push_back(path);
    } else {
      files.push_back(path);
    }
    for (const std::string& file : files) {
      ImageRow row = ImageRow::FromPath(file);
      row.Delay = rowDelay;
      row.Caption = caption;
      show.Rows.push_back(std::move(row));
    }
  }
  return show;
}

ShowDocument ReadShowFile(const std::string& path, double delaySeconds) {
  TMemoryStream list;
  list.LoadFromFile(path);
  const std::string text(list.Bytes().begin(), list.Bytes().end());
  return ParseShowText(text, path, FolderPrefix(path), delaySeconds);
}

void ApplyDirectives(const ShowDocument& show, SlideShowSettings& settings) {
  for (const auto& [name, value] : show.Directives)
    ApplyShowOption(settings, name, value, "directive #" + name);
}

std::string ShowFileText(const SlideShowSettings& settings, const std::vector<ImageRow>& rows,
                         const std::string& folder) {
  std::string text = "# Pelmora SlideShow Maker show\n";
  for (const std::string& line : ShowOptionLines(settings, folder)) text += line + "\n";
  for (const ImageRow& row : rows) {
    if (row.TitleSlide) {
      text += TitleLines(row);
      continue;
    }
    text += DelayText(row.Delay) + "\t" + RelativeTo(row.FullPath(), folder);
    if (!row.Caption.empty()) text += "\t" + CaptionField(row.Caption);
    text += "\n";
  }
  return text;
}

void SaveShowFile(const std::string& path, const SlideShowSettings& settings,
                  const std::vector<ImageRow>& rows) {
  std::string folder = FolderPrefix(path);
  const std::string text = ShowFileText(settings, rows, folder);
  TOutputFile out(path);
  out.Stream().Write(text.data(), text.size());
  out.Commit();
}
