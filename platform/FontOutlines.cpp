/*
 * Reads glyph outlines and metrics from scalable fonts through FreeType, and finds font files by
 * family name through fontconfig; both libraries are loaded by Libraries on first use. FromFamily
 * asks fontconfig for a file and passes it to FromFile, which checks the file and opens a FreeType
 * face owned by TFace. Outline loads a glyph unscaled and walks it through the MoveTo, LineTo,
 * ConicTo and CubicTo callbacks into TDecomposer, with AppendCubic turning cubics into quadratics;
 * it then closes, orients and filters the contours. Glyph indexes and advances are cached in
 * mutable maps, which the const methods fill.
 */
#include "platform/FontOutlines.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

// FreeType and fontconfig, opened with dlopen on first use: linking them
// into every program would cost each start the loading of both libraries
// and theirs (expat, brotli, ...), while only a movie with text needs them.
struct TFontLibraries {
  // Each pointer has the exact type of the library function it stands for, so calls through it are
  // checked against the header's signature; all stay null until bound.
  decltype(&FT_Init_FreeType) InitFreeType = nullptr;
  decltype(&FT_Done_FreeType) DoneFreeType = nullptr;
  decltype(&FT_New_Face) NewFace = nullptr;
  decltype(&FT_Done_Face) DoneFace = nullptr;
  decltype(&FT_Get_Char_Index) GetCharIndex = nullptr;
  decltype(&FT_Load_Glyph) LoadGlyph = nullptr;
  decltype(&FT_Get_Kerning) GetKerning = nullptr;
  decltype(&FT_Outline_Decompose) OutlineDecompose = nullptr;
  decltype(&FT_Outline_Get_Orientation) OutlineOrientation = nullptr;
  decltype(&FcPatternCreate) PatternCreate = nullptr;
  decltype(&FcPatternDestroy) PatternDestroy = nullptr;
  decltype(&FcPatternAddString) PatternAddString = nullptr;
  decltype(&FcPatternAddBool) PatternAddBool = nullptr;
  decltype(&FcPatternGetString) PatternGetString = nullptr;
  decltype(&FcPatternGetInteger) PatternGetInteger = nullptr;
  decltype(&FcConfigSubstitute) ConfigSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) DefaultSubstitute = nullptr;
  decltype(&FcFontMatch) FontMatch = nullptr;
  // Set when loading or binding fails; thrown as the message by FromFile and FromFamily.
  std::string FreeTypeError;
  std::string FontconfigError;
};

// The error_code form returns false instead of throwing when the path cannot be examined.
bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// F is deduced from the member passed in, and dlsym's untyped result is cast to it; false when the
// symbol is absent.
template <typename F>
bool Bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(dlsym(lib, name));
  return fn != nullptr;
}

// call_once makes the loading happen once even when several threads ask at the same time. The
// libraries are never closed, so the bound pointers stay valid for the whole run.
const TFontLibraries& Libraries() {
  static TFontLibraries libs;
  static std::once_flag once;
  std::call_once(once, [] {
    void* ft = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!ft) {
      libs.FreeTypeError = "FreeType (libfreetype.so.6) cannot be loaded";
    } else if (!(Bind(ft, "FT_Init_FreeType", libs.InitFreeType) &&
                 Bind(ft, "FT_Done_FreeType", libs.DoneFreeType) &&
                 Bind(ft, "FT_New_Face", libs.NewFace) && Bind(ft, "FT_Done_Face", libs.DoneFace) &&
                 Bind(ft, "FT_Get_Char_Index", libs.GetCharIndex) &&
                 Bind(ft, "FT_Load_Glyph", libs.LoadGlyph) &&
                 Bind(ft, "FT_Get_Kerning", libs.GetKerning) &&
                 Bind(ft, "FT_Outline_Decompose", libs.OutlineDecompose) &&
                 Bind(ft, "FT_Outline_Get_Orientation", libs.OutlineOrientation))) {
      libs.FreeTypeError = "FreeType (libfreetype.so.6) lacks a function the engine needs";
      // The binds stop at the first missing symbol, leaving the rest null; nulling InitFreeType
      // makes FromFile refuse the whole set rather than use a part of it.
      libs.InitFreeType = nullptr;
    }
    void* fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!fc) {
      libs.FontconfigError = "fontconfig (libfontconfig.so.1) cannot be loaded";
    } else if (!(Bind(fc, "FcPatternCreate", libs.PatternCreate) &&
                 Bind(fc, "FcPatternDestroy", libs.PatternDestroy) &&
                 Bind(fc, "FcPatternAddString", libs.PatternAddString) &&
                 Bind(fc, "FcPatternAddBool", libs.PatternAddBool) &&
                 Bind(fc, "FcPatternGetString", libs.PatternGetString) &&
                 Bind(fc, "FcPatternGetInteger", libs.PatternGetInteger) &&
                 Bind(fc, "FcConfigSubstitute", libs.ConfigSubstitute) &&
                 Bind(fc, "FcDefaultSubstitute", libs.DefaultSubstitute) &&
                 Bind(fc, "FcFontMatch", libs.FontMatch))) {
      libs.FontconfigError = "fontconfig (libfontconfig.so.1) lacks a function the engine needs";
      // PatternCreate is the pointer FromFamily tests, so clearing it marks all of fontconfig as
      // unusable.
      libs.PatternCreate = nullptr;
    }
  });
  return libs;
}

// Collects the points of an outline as FT_Outline_Decompose walks it.
struct TDecomposer {
  // Points into the caller's TGlyphOutline, which owns the contours.
  std::vector<std::vector<TOutlinePoint>>* Contours;
  // Only CubicTo uses it, as the greatest distance allowed between a cubic and its quadratic
  // pieces.
  double Tolerance;
  double X = 0, Y = 0;  // the pen

  // Appends to the last contour, so MoveTo must have started one; only on-curve points move the
  // pen.
  void Add(double x, double y, bool on) {
    Contours->back().push_back(TOutlinePoint{x, y, on});
    if (on) {
      X = x;
      Y = y;
    }
  }
};

// FreeType opens each contour with move_to, so a fresh contour is started here. Returning 0 lets
// the walk go on; any other value would stop it.
int MoveTo(const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  d->Contours->emplace_back();
  d->Add(to->x, to->y, true);
  return 0;
}

int LineTo(const FT_Vector* to, void* user) {
  static_cast<TDecomposer*>(user)->Add(to->x, to->y, true);
  return 0;
}

// A conic is already a quadratic: its control point goes in off-curve and its end on-curve.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  d->Add(control->x, control->y, false);
  d->Add(to->x, to->y, true);
  return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* d = static_cast<TDecomposer*>(user);
  // AppendCubic takes the cubic's start from the contour's last point, which the earlier callbacks
  // put there.
  AppendCubic(d->Contours->back(), TOutlinePoint{double(c1->x), double(c1->y), false},
              TOutlinePoint{double(c2->x), double(c2->y), false},
              TOutlinePoint{double(to->x), double(to->y), true}, d->Tolerance);
  d->X = to->x;
  d->Y = to->y;
  return 0;
}

}  // namespace

// The cubic is cut at n equal steps of its parameter and each piece
// replaced by the quadratic through its ends whose control point is
// (3 (c1 + c2) - p0 - p3) / 4. That quadratic differs from the piece by at
// most sqrt(3) / 36 times the length of the piece's third difference, which
// shrinks with the cube of n.
void AppendCubic(std::vector<TOutlinePoint>& contour, const TOutlinePoint& c1,
                 const TOutlinePoint& c2, const TOutlinePoint& to, double tolerance) {
  // The start point is the contour's last point, or the origin when the contour is empty.
  const double x0 = contour.empty() ? 0 : contour.back().X;
  const double y0 = contour.empty() ? 0 : contour.back().Y;
  const double x1 = c1.X, y1 = c1.Y, x2 = c2.X, y2 = c2.Y, x3 = to.X, y3 = to.Y;
  // The third difference p3 - 3 p2 + 3 p1 - p0; it is zero when the cubic is really a quadratic,
  // and then one piece suffices.
  double dx = x3 - 3 * x2 + 3 * x1 - x0, dy = y3 - 3 * y2 + 3 * y1 - y0;
  double error = std::sqrt(3.0) / 36.0 * std::hypot(dx, dy);
  // A floor on the tolerance keeps a tolerance of zero from dividing by zero.
  tolerance = std::max(tolerance, 1e-3);
  int n = 1;
  // Example: an error of 8 with tolerance 1 gives cbrt(8) = 2 pieces; an error of 27.1 gives cbrt
  // of about 3.003, so 4 pieces.
  if (error > tolerance) n = static_cast<int>(std::ceil(std::cbrt(error / tolerance)));
  n = std::clamp(n, 1, 64);
  auto at = [&](double t, double& x, double& y) {
    double u = 1 - t;
    x = u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3;
    y = u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3;
  };
  auto slope = [&](double t, double& x, double& y) {
    double u = 1 - t;
    x = 3 * (u * u * (x1 - x0) + 2 * u * t * (x2 - x1) + t * t * (x3 - x2));
    y = 3 * (u * u * (y1 - y0) + 2 * u * t * (y2 - y1) + t * t * (y3 - y2));
  };
  for (int i = 0; i < n; ++i) {
    // Equal steps in t: with n = 4 the pieces span [0, .25], [.25, .5] and so on, each with h =
    // .25.
    double t0 = double(i) / n, t1 = double(i + 1) / n, h = t1 - t0;
    double px0, py0, px3, py3, sx0, sy0, sx1, sy1;
    at(t0, px0, py0);
    at(t1, px3, py3);
    slope(t0, sx0, sy0);
    slope(t1, sx1, sy1);
    // The piece's own cubic control points, then the quadratic's.
    double qx1 = px0 + sx0 * h / 3, qy1 = py0 + sy0 * h / 3;
    double qx2 = px3 - sx1 * h / 3, qy2 = py3 - sy1 * h / 3;
    contour.push_back(
        TOutlinePoint{(3 * (qx1 + qx2) - px0 - px3) / 4, (3 * (qy1 + qy2) - py0 - py3) / 4, false});
    // The last end point is taken from to itself instead of being evaluated, so rounding cannot
    // leave a gap where the next segment or the closing point begins.
    contour.push_back(i == n - 1 ? TOutlinePoint{x3, y3, true} : TOutlinePoint{px3, py3, true});
  }
}

// Each font object has its own FreeType library; the face is freed before the library that made
// it. A face or library still null after a failed start is skipped.
struct TFontOutlines::TFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  ~TFace() {
    const TFontLibraries& libs = Libraries();
    if (Face) libs.DoneFace(Face);
    if (Library) libs.DoneFreeType(Library);
  }
};

std::unique_ptr<TFontOutlines> TFontOutlines::FromFile(const std::string& fileName) {
  const TFontLibraries& libs = Libraries();
  if (!libs.InitFreeType) throw EFontFileError(libs.FreeTypeError, fileName);
  // FreeType would block on a pipe or a device.
  if (!IsRegularFile(fileName))
    throw EFontFileError("The font file \"" + fileName + "\"" +
                             (Exists(fileName) ? " is not a regular file" : " does not exist"),
                         fileName);
  auto face = std::make_unique<TFace>();
  // A throw from here on frees through the unique_ptr whatever has been made so far.
  if (libs.InitFreeType(&face->Library) != 0)
    throw EFontFileError("FreeType cannot start", fileName);
  if (libs.NewFace(face->Library, fileName.c_str(), 0, &face->Face) != 0)
    throw EFontFileError("\"" + fileName + "\" is not a font FreeType can read", fileName);
  // A font with only bitmap strikes opens fine, but it would give no outlines to decompose.
  if (!FT_IS_SCALABLE(face->Face))
    throw EFontFileError("\"" + fileName + "\" holds no outlines (a bitmap font)", fileName);
  return std::unique_ptr<TFontOutlines>(new TFontOutlines(std::move(face), fileName));
}

std::unique_ptr<TFontOutlines> TFontOutlines::FromFamily(const std::string& family) {
  const TFontLibraries& libs = Libraries();
  const std::string name = family.empty() ? "sans-serif" : family;
  if (!libs.PatternCreate) throw EFontFileError(libs.FontconfigError, "");
  FcPattern* pattern = libs.PatternCreate();
  if (!pattern) throw EFontFileError("fontconfig cannot start", "");
  libs.PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  libs.PatternAddBool(pattern, FC_OUTLINE, FcTrue);
  // The pattern gets the configuration's substitutions and then the defaults, in the order
  // fontconfig wants before FcFontMatch; a null configuration means the current one.
  libs.ConfigSubstitute(nullptr, pattern, FcMatchPattern);
  libs.DefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = libs.FontMatch(nullptr, pattern, &result);
  libs.PatternDestroy(pattern);
  FcChar8* file = nullptr;
  std::string fileName;
  if (match && libs.PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
    fileName = reinterpret_cast<const char*>(file);
  if (match) libs.PatternDestroy(match);
  if (fileName.empty()) throw EFontFileError("No font found for \"" + name + "\"", "");
  // The matched file goes through the same checks as a file named by the caller.
  return FromFile(fileName);
}

TFontOutlines::TFontOutlines(std::unique_ptr<TFace> face, const std::string& fileName)
    : face_(std::move(face)), fileName_(fileName) {
  FT_Face f = face_->Face;
  if (f->family_name) familyName_ = f->family_name;
  bold_ = (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  italic_ = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // A face reporting zero units per em falls back to 1000, keeping divisions by it safe.
  unitsPerEm_ = f->units_per_EM > 0 ? f->units_per_EM : 1000;
  ascent_ = f->ascender;
  // FreeType gives the descender as negative; it is stored here as a positive depth.
  descent_ = -f->descender;
  if (ascent_ <= 0 && descent_ <= 0) {
    ascent_ = static_cast<int32_t>(f->bbox.yMax);
    descent_ = static_cast<int32_t>(-f->bbox.yMin);
  }
  // Example: height 1200, ascent 900 and descent 250 give a gap of 50; a height smaller than the
  // two together gives 0.
  lineGap_ = std::max<int32_t>(0, f->height - ascent_ - descent_);
  hasKerning_ = FT_HAS_KERNING(f);
}

TFontOutlines::~TFontOutlines() = default;

// Index 0 means the font lacks the character; that result is cached too, so repeated misses do not
// call FreeType again.
uint32_t TFontOutlines::GlyphIndex(char32_t codePoint) const {
  auto it = indexes_.find(codePoint);
  if (it != indexes_.end()) return it->second;
  uint32_t index = Libraries().GetCharIndex(face_->Face, codePoint);
  indexes_.emplace(codePoint, index);
  return index;
}

bool TFontOutlines::HasGlyph(char32_t codePoint) const {
  return GlyphIndex(codePoint) != 0;
}

int32_t TFontOutlines::Advance(char32_t codePoint) const {
  uint32_t index = GlyphIndex(codePoint);
  // Cached by glyph index, so characters sharing a glyph share an entry; a glyph that fails to
  // load is cached with an advance of 0.
  auto it = advances_.find(index);
  if (it != advances_.end()) return it->second;
  int32_t advance = 0;
  if (Libraries().LoadGlyph(face_->Face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0)
    advance = static_cast<int32_t>(face_->Face->glyph->metrics.horiAdvance);
  advances_.emplace(index, advance);
  return advance;
}

int32_t TFontOutlines::Kerning(char32_t left, char32_t right) const {
  if (!hasKerning_) return 0;
  FT_Vector v{0, 0};
  // Unscaled, in font units; only the horizontal part is returned, and a FreeType error counts as
  // no kerning.
  if (Libraries().GetKerning(face_->Face, GlyphIndex(left), GlyphIndex(right), FT_KERNING_UNSCALED,
                             &v) != 0)
    return 0;
  return static_cast<int32_t>(v.x);
}

TGlyphOutline TFontOutlines::Outline(char32_t codePoint, double tolerance) const {
  const TFontLibraries& libs = Libraries();
  TGlyphOutline result;
  uint32_t index = GlyphIndex(codePoint);
  result.Missing = index == 0;
  // A missing character still loads glyph 0, so the font's placeholder shape is returned with
  // Missing set.
  if (libs.LoadGlyph(face_->Face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
    throw EFontFileError("The glyph of U+" + std::to_string(uint32_t(codePoint)) + " in \"" +
                             fileName_ + "\" cannot be read",
                         fileName_);
  FT_GlyphSlot slot = face_->Face->glyph;
  result.Advance = static_cast<int32_t>(slot->metrics.horiAdvance);
  // A glyph in some other format keeps its advance but has no contours.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return result;
  FT_Outline_Funcs funcs{};
  funcs.move_to = MoveTo;
  funcs.line_to = LineTo;
  funcs.conic_to = ConicTo;
  funcs.cubic_to = CubicTo;
  TDecomposer d{&result.Contours, std::max(tolerance, 1e-3)};
  if (libs.OutlineDecompose(&slot->outline, &funcs, &d) != 0)
    throw EFontFileError("The outline of U+" + std::to_string(uint32_t(codePoint)) + " in \"" +
                             fileName_ + "\" cannot be read",
                         fileName_);
  // Contours of a PostScript-oriented outline are reversed, so every result has the TrueType
  // orientation.
  bool reverse = libs.OutlineOrientation(&slot->outline) == FT_ORIENTATION_POSTSCRIPT;
  for (auto& contour : result.Contours) {
    // Every contour ends where it started.
    if (!contour.empty() &&
        (contour.back().X != contour.front().X || contour.back().Y != contour.front().Y))
      contour.push_back(contour.front());
    if (reverse) std::reverse(contour.begin(), contour.end());
  }
  // A contour of fewer than three points encloses nothing: a lone move_to stays one point, since
  // its closing copy is never added.
  std::erase_if(result.Contours, [](const auto& c) { return c.size() < 3; });
  return result;
}
