// The words of a build's slides: each row's own caption, or the one the
// show's caption source gives (file name, EXIF date or description), and
// title slides' titles; placed on the plan with the show's font, with a
// warning for what the font cannot show and for captions cut short.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/build/Hooks.h"
#include "app/show/ImageRow.h"
#include "app/show/Options.h"
#include "app/show/SlideTexts.h"
#include "platform/FontOutlines.h"
#include "platform/ImageMeta.h"

// What a row's slide says: its own caption first, else what the show's
// caption source finds in the image's name or EXIF block.
SlideWords SlideWordsOf(const ImageRow& row, const ImageMeta& meta,
                        const SlideShowSettings& settings);

// The show's font: a font file when the name holds a '/' or ends in .ttf,
// .otf or .ttc, else a family fontconfig finds (the desktop's sans-serif
// when empty). EFontFileError when there is none.
std::unique_ptr<TFontOutlines> LoadShowFont(const std::string& font);

// Gives the plan its texts (nothing when no slide has words, and then no
// font is loaded), sets its font file, and warns once about characters the
// font has no glyph for and once about captions cut with an ellipsis.
void AddShowTexts(ShowPlan& plan, const std::vector<SlideWords>& words,
                  const SlideShowSettings& settings, const BuildHooks& hooks);
