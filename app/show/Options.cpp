/*
 * Turns show options, each given as a name and a value, into SlideShowSettings, and back again.
 * ApplyShowOption looks the name up in ShowOptionTable and checks whether a value is present
 * against the option's kind. It then parses the value with that option's helper and throws
 * EShowOptionError, prefixed by where, on bad input. PlanOptionsOf later checks the stage size and
 * frame rate held in the settings and throws EFlashError. ShowOptionLines writes each setting that
 * differs from a default-constructed one as a "#name value" line.
 */
#include "app/show/Options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/show/NearestName.h"
#include "platform/FileNames.h"

namespace {

// Empty text fails, and no sign or spaces are allowed.
bool AllDigits(const std::string& s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// A whole number in lo..hi, or an error that says what was expected.
int ParseWhole(const std::string& text, int lo, int hi, const std::string& where,
               const std::string& what) {
  // The six-digit limit keeps atoi within int range before the bounds check. Both failures give
  // the same message.
  if (!AllDigits(text) || text.size() > 6)
    throw EShowOptionError(where + ": invalid " + what + " '" + text + "' (" + std::to_string(lo) +
                           " to " + std::to_string(hi) + " expected)");
  const int v = std::atoi(text.c_str());
  if (v < lo || v > hi)
    throw EShowOptionError(where + ": invalid " + what + " '" + text + "' (" + std::to_string(lo) +
                           " to " + std::to_string(hi) + " expected)");
  return v;
}

// Seconds with an optional fraction: "1", "0.5", "2.25".
double ParseSeconds(const std::string& text, double hi, const std::string& where,
                    const std::string& what) {
  const std::string bad = where + ": invalid " + what + " '" + text + "' (seconds from 0 to " +
                          std::to_string(static_cast<int>(hi)) + " expected)";
  // Accepts "2", "0.5" and ".5". Rejects "" and ".", "2." because its fraction is empty, and
  // "1.2.3" because its fraction holds a dot. At most 12 characters are allowed.
  const std::size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  if ((whole.empty() && frac.empty()) || (!whole.empty() && !AllDigits(whole)) ||
      (dot != std::string::npos && !AllDigits(frac)) || text.size() > 12)
    throw EShowOptionError(bad);
  const double v = std::strtod(text.c_str(), nullptr);
  // The negated test also rejects a NaN. The message shows hi cut to a whole number.
  if (!(v >= 0 && v <= hi)) throw EShowOptionError(bad);
  return v;
}

// The options of the show's texts: captions and their font.
void ApplyTextOption(SlideShowSettings& s, const std::string& name, const std::string& value,
                     const std::string& where) {
  // Names other than these three do nothing here. ApplyShowOption reaches this only after its
  // table lookup.
  if (name == "captions") {
    if (value == "name")
      s.Captions = CaptionSource::Name;
    else if (value == "date")
      s.Captions = CaptionSource::Date;
    else if (value == "description")
      s.Captions = CaptionSource::Description;
    else
      throw EShowOptionError(where + ": invalid caption source '" + value +
                             "' (name, date or description expected)");
  } else if (name == "caption-position") {
    if (value != "top" && value != "bottom")
      throw EShowOptionError(where + ": invalid caption position '" + value +
                             "' (top or bottom expected)");
    s.CaptionsAtTop = value == "top";
  } else if (name == "font") {
    s.Font = value;
  }
}

const char* CaptionSourceName(CaptionSource source) {
  switch (source) {
    case CaptionSource::Name:
      return "name";
    case CaptionSource::Date:
      return "date";
    case CaptionSource::Description:
      return "description";
    // This case is reached for CaptionSource::None, which ShowOptionLines never passes in.
    default:
      return "";
  }
}

}  // namespace

const std::vector<ShowOptionInfo>& ShowOptionTable() {
  // The table is built once, on first use. Its order is the order in which suggestions are tried,
  // so on equal distance the earlier name is suggested.
  static const std::vector<ShowOptionInfo> table = {
      {"size", ShowOptionKind::Value, "WxH"},
      {"delay", ShowOptionKind::Value, "SECONDS"},
      {"output", ShowOptionKind::Value, "FILE"},
      {"music", ShowOptionKind::Value, "FILE"},
      {"background", ShowOptionKind::Value, "RRGGBB"},
      {"center", ShowOptionKind::Switch, ""},
      {"no-enlarge", ShowOptionKind::Switch, ""},
      {"resize", ShowOptionKind::OptionalValue, "2x"},
      {"quality", ShowOptionKind::Value, "N"},
      {"no-loop", ShowOptionKind::Switch, ""},
      {"skip-unreadable", ShowOptionKind::Switch, ""},
      {"fade", ShowOptionKind::Value, "SECONDS"},
      {"motion", ShowOptionKind::Switch, ""},
      {"constant-rate", ShowOptionKind::Switch, ""},
      {"fps", ShowOptionKind::Value, "N"},
      {"captions", ShowOptionKind::Value, "name|date|description"},
      {"caption-position", ShowOptionKind::Value, "top|bottom"},
      {"font", ShowOptionKind::Value, "FAMILY|FILE"},
      {"manual", ShowOptionKind::Switch, ""},
      {"no-keys", ShowOptionKind::Switch, ""},
  };
  return table;
}

const ShowOptionInfo* FindShowOption(const std::string& name) {
  for (const ShowOptionInfo& o : ShowOptionTable())
    if (name == o.Name) return &o;
  return nullptr;
}

std::string NearestShowOption(const std::string& name, const std::vector<std::string>& more) {
  // Names in more come first, so they win ties with the table's names.
  std::vector<std::string> names = more;
  for (const ShowOptionInfo& o : ShowOptionTable()) names.emplace_back(o.Name);
  return NearestName(name, names);
}

const std::vector<StagePreset>& StagePresets() {
  static const std::vector<StagePreset> presets = {
      {"xga", 1024, 768}, {"hd", 1280, 720}, {"fullhd", 1920, 1080}, {"4k", 3840, 2160}};
  return presets;
}

double ParseDelaySeconds(const std::string& text, const std::string& where) {
  // Only whole seconds are accepted, so "2.5" fails. The five-digit limit keeps each atoi call
  // from overflowing before the range check.
  if (!AllDigits(text) || text.size() > 5 || std::atoi(text.c_str()) < MinDelaySeconds ||
      std::atoi(text.c_str()) > MaxDelaySeconds)
    throw EShowOptionError(where + ": invalid delay '" + text +
                           "' (whole seconds from 1 to 10000 expected)");
  return std::atoi(text.c_str());
}

std::string DelayText(double seconds) {
  char buf[32];
  // %.10g drops trailing zeros: 6 gives "6" and 2.5 gives "2.5".
  std::snprintf(buf, sizeof buf, "%.10g", seconds);
  return buf;
}

namespace {

// Decimal text to an integer: an optional sign and digits, nothing else.
int32_t ToInteger(const std::string& text, const std::string& what) {
  const std::string bad = what + ": '" + text + "' is not a valid integer value";
  std::size_t i = 0;
  // One optional sign is allowed, followed by at least one digit, so "", "+" and "1e3" all fail.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) throw EFlashError(bad);
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') throw EFlashError(bad);
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  // strtoll sets ERANGE for values beyond long long, and anything outside int32 is refused as
  // well.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) throw EFlashError(bad);
  return static_cast<int32_t>(v);
}

int32_t StageSize(const std::string& text, const std::string& what) {
  const int32_t v = ToInteger(text, what);
  if (v < MinStageSize || v > MaxStageSize)
    throw EFlashError(what + " " + std::to_string(v) + " is out of range (" +
                      std::to_string(MinStageSize) + ".." + std::to_string(MaxStageSize) +
                      " pixels)");
  return v;
}

}  // namespace

PlanOptions PlanOptionsOf(const SlideShowSettings& settings) {
  PlanOptions o;
  // Width and height are held in the settings as text, so they are parsed and checked only here.
  // Errors here are EFlashError rather than EShowOptionError.
  o.StageWidth = StageSize(settings.WidthText, "Stage width");
  o.StageHeight = StageSize(settings.HeightText, "Stage height");
  if (settings.FramesPerSecond < MinFramesPerSecond ||
      settings.FramesPerSecond > MaxFramesPerSecond)
    throw EFlashError("Frame rate " + std::to_string(settings.FramesPerSecond) +
                      " is out of range (" + std::to_string(MinFramesPerSecond) + ".." +
                      std::to_string(MaxFramesPerSecond) + ")");
  o.FramesPerSecond = settings.FramesPerSecond;
  // Out-of-range values below are corrected rather than refused. The colour is cut to 24 bits,
  // Resize is held to 0..2 and the fade to 0..MaxFadeSeconds.
  o.Background = settings.Background & 0xFFFFFFu;
  o.Center = settings.Center;
  o.NoEnlarge = settings.NoEnlarge;
  o.Resize = std::clamp(settings.Resize, 0, 2);
  o.Loop = settings.Loop;
  o.FadeSeconds = std::clamp(settings.FadeSeconds, 0.0, MaxFadeSeconds);
  o.Motion = settings.Motion;
  return o;
}

void ParseStageSize(const std::string& text, SlideShowSettings& settings,
                    const std::string& where) {
  std::string lower;
  // Letters are lowered so that "HD" and "1280X720" are accepted.
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const StagePreset& p : StagePresets()) {
    if (lower == p.Name) {
      settings.WidthText = std::to_string(p.Width);
      settings.HeightText = std::to_string(p.Height);
      return;
    }
  }
  std::string bad = where + ": invalid size '" + text +
                    "' (WxH expected, each from 32 to 10000 pixels, or hd, fullhd, 4k, xga)";
  // A suggestion is offered only for text without digits. "fulhd" adds "did you mean fullhd?" to
  // the message, and since the text has no 'x', the check below throws it.
  if (lower.find_first_of("0123456789") == std::string::npos) {
    std::vector<std::string> names;
    for (const StagePreset& p : StagePresets()) names.emplace_back(p.Name);
    const std::string nearest = NearestName(lower, names);
    if (!nearest.empty()) bad += "; did you mean " + nearest + "?";
  }
  const std::size_t x = lower.find('x');
  if (x == std::string::npos) throw EShowOptionError(bad);
  const std::string w = lower.substr(0, x), h = lower.substr(x + 1);
  // Each side must be 1 to 5 digits and within range, so "640x" and "x480" fail.
  for (const std::string& part : {w, h}) {
    if (!AllDigits(part) || part.size() > 5) throw EShowOptionError(bad);
    const int v = std::atoi(part.c_str());
    if (v < MinStageSize || v > MaxStageSize) throw EShowOptionError(bad);
  }
  // The sizes are stored re-formatted, so "0640x480" is kept as "640" and "480".
  settings.WidthText = std::to_string(std::atoi(w.c_str()));
  settings.HeightText = std::to_string(std::atoi(h.c_str()));
}

uint32_t ParseColour(const std::string& text, const std::string& where) {
  std::string hex = text;
  // One leading '#' is allowed, followed by exactly six hex digits in either case. "#202020" gives
  // 0x202020.
  if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
  if (hex.size() != 6 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
    throw EShowOptionError(where + ": invalid colour '" + text + "' (RRGGBB expected, as 202020)");
  return static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
}

std::string ColourText(uint32_t rgb) {
  char buf[8];
  // The result is always six upper-case digits with leading zeros: 0x00FF00 gives "00FF00".
  std::snprintf(buf, sizeof buf, "%06X", rgb & 0xFFFFFFu);
  return buf;
}

void ApplyShowOption(SlideShowSettings& s, const std::string& name, const std::string& value,
                     const std::string& where, double* delay) {
  const ShowOptionInfo* info = FindShowOption(name);
  // An unknown name gets the nearest known name in the message, when one is within two edits.
  if (!info) {
    const std::string nearest = NearestShowOption(name);
    throw EShowOptionError(where + ": unknown option '" + name + "'" +
                           (nearest.empty() ? "" : "; did you mean '" + nearest + "'?"));
  }
  // Switch options refuse a value and Value options require one. OptionalValue options, such as
  // resize, accept either.
  if (info->Kind == ShowOptionKind::Switch && !value.empty())
    throw EShowOptionError(where + ": option '" + name + "' takes no value");
  if (info->Kind == ShowOptionKind::Value && value.empty())
    throw EShowOptionError(where + ": option '" + name + "' needs a value");
  if (name == "size") {
    ParseStageSize(value, s, where);
  } else if (name == "delay") {
    const double d = ParseDelaySeconds(value, where);
    // The delay is checked even when no pointer is given to receive it.
    if (delay) *delay = d;
  } else if (name == "output") {
    s.ResultFile = value;
  } else if (name == "music") {
    s.MusicFile = value;
  } else if (name == "background") {
    s.Background = ParseColour(value, where);
  } else if (name == "center") {
    s.Center = true;
  } else if (name == "no-enlarge") {
    s.NoEnlarge = true;
  } else if (name == "resize") {
    // A bare "resize" means 1x. ShowOptionLines writes 1 back as "#resize" with no value.
    if (value.empty() || value == "1x")
      s.Resize = 1;
    else if (value == "2x")
      s.Resize = 2;
    else
      throw EShowOptionError(where + ": invalid resize '" + value + "' (1x or 2x expected)");
  } else if (name == "quality") {
    s.Quality = ParseWhole(value, 1, 100, where, "quality");
  } else if (name == "no-loop") {
    s.Loop = false;
  } else if (name == "skip-unreadable") {
    s.SkipUnreadable = true;
  } else if (name == "fade") {
    s.FadeSeconds = ParseSeconds(value, MaxFadeSeconds, where, "fade");
  } else if (name == "motion") {
    s.Motion = true;
  } else if (name == "manual") {
    s.Manual = true;
  } else if (name == "no-keys") {
    s.Keys = false;
  } else if (name == "constant-rate") {
    s.ConstantRate = true;
  } else if (name == "fps") {
    s.FramesPerSecond =
        ParseWhole(value, MinFramesPerSecond, MaxFramesPerSecond, where, "frame rate");
  } else {
    // The remaining table names (captions, caption-position and font) are handled there.
    ApplyTextOption(s, name, value, where);
  }
}

namespace {

// Rounds to thousandths, then trims trailing zeros and a bare dot. 0.5 gives "0.500", then "0.5";
// 2 gives "2".
std::string SecondsText(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> ShowOptionLines(const SlideShowSettings& s, const std::string& folder) {
  // A default-constructed settings object supplies the defaults. Only settings that differ are
  // written, in this fixed order, and the delay is not among them.
  const SlideShowSettings d;
  std::vector<std::string> lines;
  if (s.WidthText != d.WidthText || s.HeightText != d.HeightText)
    lines.push_back("#size " + s.WidthText + "x" + s.HeightText);
  // File paths go through RelativeTo with folder. The music file is written whenever it is set,
  // with no comparison to a default.
  if (s.ResultFile != d.ResultFile) lines.push_back("#output " + RelativeTo(s.ResultFile, folder));
  if (!s.MusicFile.empty()) lines.push_back("#music " + RelativeTo(s.MusicFile, folder));
  if (s.Background != d.Background) lines.push_back("#background " + ColourText(s.Background));
  if (s.Center) lines.push_back("#center");
  if (s.NoEnlarge) lines.push_back("#no-enlarge");
  // A Resize of 0 writes nothing. A Resize of 1 is written without a value, which is how
  // ApplyShowOption reads it.
  if (s.Resize == 1) lines.push_back("#resize");
  if (s.Resize == 2) lines.push_back("#resize 2x");
  if (s.Quality != d.Quality) lines.push_back("#quality " + std::to_string(s.Quality));
  if (!s.Loop) lines.push_back("#no-loop");
  if (s.SkipUnreadable) lines.push_back("#skip-unreadable");
  // The fade is written only when it is positive, using SecondsText.
  if (s.FadeSeconds > 0) lines.push_back("#fade " + SecondsText(s.FadeSeconds));
  if (s.Motion) lines.push_back("#motion");
  if (s.ConstantRate) lines.push_back("#constant-rate");
  if (s.FramesPerSecond != d.FramesPerSecond)
    lines.push_back("#fps " + std::to_string(s.FramesPerSecond));
  if (s.Captions != CaptionSource::None)
    lines.push_back(std::string("#captions ") + CaptionSourceName(s.Captions));
  if (s.CaptionsAtTop) lines.push_back("#caption-position top");
  if (!s.Font.empty()) lines.push_back("#font " + s.Font);
  if (s.Manual) lines.push_back("#manual");
  if (!s.Keys) lines.push_back("#no-keys");
  return lines;
}
