/*
 * Turns a plan's slide texts and caption bands into movie characters and places them slide by
 * slide. The constructor lays every text out up front and takes character IDs in a fixed order
 * (the texts in slide order, then one per distinct band), which TextCharacters counts in advance.
 * Define then hands a slide's texts to the movie and draws its band only for the first defined
 * slide that uses it. Place and Remove put that slide's band and texts into a placement run, or
 * clear them, at the slide's own set of depths.
 */
#include "app/build/TextWriter.h"

#include <cmath>

#include "app/build/MovieWriter.h"
#include "app/build/ShowTexts.h"
#include "composer/FlashObjects.h"
#include "composer/Text.h"

namespace {

// Each slide's set of depths holds its band at the first depth and its texts at the depths after
// it.
constexpr uint16_t FirstTextDepth = 10;
constexpr uint16_t DepthsPerSlide = 3;  // band and two texts

// Bands with the same rectangle and colour compare equal under this key and so share one
// character, for example every slide with a bottom strip 0,600,1024,768 in the same colour.
std::tuple<int32_t, int32_t, int32_t, int32_t, uint32_t> KeyOfBand(const PlanBand& b) {
  return {b.Left, b.Top, b.Right, b.Bottom, b.Color};
}

}  // namespace

// Counts one ID for the font, one per text and one per distinct band. Three slides with one text
// each, two of them sharing a band and the third with another, need 1 + 3 + 2 = 6.
int TextCharacters(const ShowPlan& plan) {
  if (!plan.HasText()) return 0;
  std::map<std::tuple<int32_t, int32_t, int32_t, int32_t, uint32_t>, int> bands;
  int count = 1;  // the font
  for (const PlanSlide& s : plan.Slides) {
    count += static_cast<int>(s.Texts.size());
    if (!s.Band.Empty()) bands.emplace(KeyOfBand(s.Band), 0);
  }
  return count + static_cast<int>(bands.size());
}

void CheckTextCharacters(const ShowPlan& plan, int64_t reserved) {
  const int64_t texts = TextCharacters(plan);
  if (texts == 0) return;
  // IDs run from 1; the reserved ones go to the music and the pause mark.
  const int64_t needed =
      int64_t(CharactersPerPicture(plan)) * int64_t(plan.PictureCount()) + texts + reserved;
  if (needed > 65535)
    throw EFlashError("The slide show has too many images and texts for one movie: they need " +
                      std::to_string(needed) + " character IDs of the 65,535 a movie has (" +
                      std::to_string(texts) + " for the texts)");
}

SlideTextWriter::SlideTextWriter(const ShowPlan& plan, TFlashMovie& movie)
    : plan_(plan), movie_(movie) {
  const std::size_t n = plan.Slides.size();
  texts_.resize(n);
  textIds_.resize(n);
  bandId_.assign(n, 0);
  defined_.assign(n, false);
  font_ = movie.NewFont(LoadShowFont(plan.Options.FontFile));
  // Every text is laid out now, so that the font tag the first of them
  // writes holds the glyphs of all.
  for (std::size_t i = 0; i < n; ++i) {
    for (const PlanText& t : plan.Slides[i].Texts) {
      TTextStyle style;
      style.Size = t.Size;
      // The plan's colour is 0xRRGGBBAA: the top byte is red and the low byte is alpha.
      style.Color =
          PackRGBA(static_cast<uint8_t>(t.Color >> 24), static_cast<uint8_t>(t.Color >> 16),
                   static_cast<uint8_t>(t.Color >> 8), static_cast<uint8_t>(t.Color));
      style.Align = TTextAlign::Center;
      style.Box = TRect{t.Left, t.Top, t.Right, t.Bottom};
      style.MaxLines = t.MaxLines;
      auto text = std::make_unique<TFlashText>(&movie, *font_, t.Text, style);
      // Takes the current counter value as the text's ID, then advances it, so texts get
      // consecutive IDs in slide order.
      const uint16_t id = movie.NextCharacterId++;
      text->SetCharacterId(id);
      textIds_[i].push_back(id);
      texts_[i].push_back(std::move(text));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const PlanBand& band = plan.Slides[i].Band;
    if (band.Empty()) continue;
    // A band key seen for the first time takes the next ID and advances the counter. A repeated
    // key reuses the stored ID and takes no new one.
    auto [it, added] = bandIds_.try_emplace(KeyOfBand(band), movie.NextCharacterId);
    if (added) ++movie.NextCharacterId;
    bandId_[i] = it->second;
  }
}

SlideTextWriter::~SlideTextWriter() = default;

uint16_t SlideTextWriter::Depth(std::size_t slide) const {
  // Slides take turns on two sets of depths; the last of an odd number
  // takes a third, since it fades into the first when the movie loops.
  const std::size_t n = plan_.Slides.size();
  std::size_t set = slide % 2;
  // With n = 3, slides 0, 1 and 2 take sets 0, 1 and 2 (depths 10, 13 and 16). With n = 4, slide 3
  // keeps set 1. A single slide always stays at set 0.
  if (n > 1 && slide + 1 == n && slide % 2 == 0) set = 2;
  return static_cast<uint16_t>(FirstTextDepth + DepthsPerSlide * set);
}

void SlideTextWriter::Define(std::size_t slide) {
  // Defining a slide twice is a no-op. Without this guard the texts, already moved out below,
  // would be added again as empty pointers.
  if (defined_[slide]) return;
  defined_[slide] = true;
  const PlanBand& band = plan_.Slides[slide].Band;
  if (!band.Empty()) {
    // A band is defined once, at the first slide that stands on it.
    bool first = true;
    // Only earlier slides that are already defined count. A slide that shares the band but was not
    // defined yet does not make this one skip the shape.
    for (std::size_t k = 0; k < slide && first; ++k)
      if (defined_[k] && bandId_[k] == bandId_[slide]) first = false;
    if (first) {
      // Points the movie's ID counter at the band's reserved ID while the shape is made, then
      // restores it, so the shape gets that ID and the IDs handed out later are unchanged.
      const uint16_t next = movie_.NextCharacterId;
      movie_.NextCharacterId = bandId_[slide];
      TFlashShape* shape = movie_.NewRectangleShape(band.Left, band.Top, band.Right, band.Bottom);
      movie_.NextCharacterId = next;
      shape->HasAlpha = true;
      auto fill = std::make_unique<TSWFColorFill>();
      fill->Color = TSWFRGBA(true);
      fill->Color.R = static_cast<uint8_t>(band.Color >> 24);
      fill->Color.G = static_cast<uint8_t>(band.Color >> 16);
      fill->Color.B = static_cast<uint8_t>(band.Color >> 8);
      fill->Color.A = static_cast<uint8_t>(band.Color);
      shape->AddFillStyle(std::move(fill));
    }
  }
  for (auto& text : texts_[slide]) movie_.Add(std::move(text));
}

TPlacementLook SlideTextWriter::LookAt(std::size_t slide, int32_t frame) const {
  const int32_t i = static_cast<int32_t>(slide);
  const PlanMatrix m = plan_.TextMatrixAt(i, frame);
  TPlacementLook look;
  if (!(m == PlanMatrix{})) {
    look.Matrix.SetScale(m.A, m.D);
    if (m.B != 0 || m.C != 0) look.Matrix.SetRotate(m.B, m.C);
    // Plan offsets are in pixels and the matrix takes twips, so Tx = 12.4 becomes 248.
    look.Matrix.SetTranslate(static_cast<int32_t>(std::lround(m.Tx * 20)),
                             static_cast<int32_t>(std::lround(m.Ty * 20)));
  }
  look.Alpha = plan_.TextAlphaAt(i, frame);
  return look;
}

void SlideTextWriter::Place(TFlashPlacementRun& run, std::size_t slide, int32_t start,
                            uint16_t from, bool continued) const {
  const PlanSlide& s = plan_.Slides[slide];
  if (!s.HasText()) return;
  std::vector<TPlacementLook> looks;
  // One look per frame, from run frame from up to the run's last frame, each read at the matching
  // movie frame.
  for (int32_t f = start + from; f < start + run.Frames(); ++f) looks.push_back(LookAt(slide, f));
  // Trailing frames that look like the one before them add nothing.
  while (looks.size() > 1 && looks.back().Alpha == looks[looks.size() - 2].Alpha &&
         looks.back().SameMatrix(looks[looks.size() - 2]))
    looks.pop_back();
  const uint16_t depth = Depth(slide);
  std::vector<uint16_t> ids;
  // Slot 0 is the band, or 0 when there is none, so that text k always lands at depth + 1 + k, the
  // same depths Remove clears.
  if (!s.Band.Empty())
    ids.push_back(bandId_[slide]);
  else
    ids.push_back(0);
  for (uint16_t id : textIds_[slide]) ids.push_back(id);
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (ids[k] == 0) continue;
    const uint16_t d = static_cast<uint16_t>(depth + k);
    // Continuing a placement starts from the look of the frame just before from, so the motion
    // carries on from where the previous run left it.
    if (continued)
      run.Change(d, from, LookAt(slide, start + from - 1), looks);
    else
      run.Place(ids[k], d, false, from, looks);
  }
}

void SlideTextWriter::Remove(TFlashPlacementRun& run, std::size_t slide, uint16_t at) const {
  const PlanSlide& s = plan_.Slides[slide];
  if (!s.HasText()) return;
  const uint16_t depth = Depth(slide);
  if (!s.Band.Empty()) run.Remove(depth, at);
  for (std::size_t k = 0; k < s.Texts.size(); ++k)
    run.Remove(static_cast<uint16_t>(depth + 1 + k), at);
}
