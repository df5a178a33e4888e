// Texts in a movie: 100 one-line captions in one font (DejaVu Sans), laid
// out, and their font and text tags written. Besides the time, it reports
// the bytes: the font tag of the used glyphs once, and each text tag.
#include <benchmark/benchmark.h>

#include <string>

#include "composer/FlashObjects.h"
#include "swf/SWFConst.h"

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Caption(int i) {
  static const char* const words[] = {"Holiday", "at",    "the",     "sea", "morning", "walk",
                                      "harbour", "lunch", "Grandma", "and", "Tom",     "sunset"};
  // Caption picks three of the twelve words by index arithmetic and appends a year from 2020 to
  // 2025, so i = 0 gives "Holiday sea at 2020" and i = 1 gives "at Tom harbour 2021"; since every
  // term repeats with period 12, the 100 captions use only twelve distinct strings.
  return std::string(words[i % 12]) + " " + words[(i * 7 + 3) % 12] + " " +
         words[(i * 5 + 1) % 12] + " " + std::to_string(2020 + i % 6);
}

void BM_HundredCaptions(benchmark::State& state) {
  int64_t fontBytes = 0, textBytes = 0, texts = 0, characters = 0;
  for (auto _ : state) {
    TFlashMovie movie(0, 0, 1920, 1080, 12.0f, true);
    TFlashFont* font = movie.NewFont(TFontOutlines::FromFile(DejaVuSans));
    // Reset on each pass so the counter describes one movie of 100 captions rather than a sum over
    // iterations.
    characters = 0;
    for (int i = 0; i < 100; ++i) {
      TTextStyle style;
      style.Size = 36;
      style.Box = Rect(40, 980, 1880, 1060);
      style.Align = TTextAlign::Center;
      std::string caption = Caption(i);
      characters += static_cast<int64_t>(caption.size());
      movie.NewPlacement(movie.NewText(*font, caption, style), 1);
      movie.AddFrames(1);
    }
    movie.BuildBody();
    TMemoryStream& body = movie.BodyStream();
    body.SetPosition(0);
    TBitsEngine be(body);
    fontBytes = textBytes = texts = 0;
    // Steps through the built body tag by tag: after each header is read, moving the position on
    // by the tag's Length skips its contents. Only DefineFont3 and DefineText2 tags are totalled,
    // counting header plus contents.
    while (body.Position() < body.Size()) {
      TSWFTagHeader h = ReadTagHeader(be);
      if (h.Code == tag::DefineFont3) fontBytes += h.HeaderLength + h.Length;
      if (h.Code == tag::DefineText2) {
        textBytes += h.HeaderLength + h.Length;
        ++texts;
      }
      body.SetPosition(body.Position() + h.Length);
    }
  }
  state.counters["font_bytes"] = double(fontBytes);
  // Averages over the text tags found in the last iteration's movie.
  state.counters["bytes_per_text"] = double(textBytes) / double(texts);
  state.counters["chars_per_text"] = double(characters) / 100.0;
}
BENCHMARK(BM_HundredCaptions)->Unit(benchmark::kMillisecond);

void BM_LayOutCaption(benchmark::State& state) {
  // The font is loaded once outside the loop, so only the layout of the same text is timed.
  auto font = TFontOutlines::FromFile(DejaVuSans);
  const std::u32string text = U"Holiday at the seaside with Grandma and Tom, summer 2024";
  TTextLayoutOptions options;
  options.Size = 36;
  options.BoxWidth = 600;
  options.MaxLines = 2;
  for (auto _ : state) benchmark::DoNotOptimize(LayOutText(text, *font, options).Lines.size());
}
BENCHMARK(BM_LayOutCaption);

}  // namespace

BENCHMARK_MAIN();
