#include "app/build/MediaLibrary.h"

// The table the loader looks up by this name.
extern "C" const MediaFunctions* SlideShowMediaFunctions() {
  static const MediaFunctions functions{SLIDESHOW_VERSION, &media::EncodeMusicMP3,
                                        &media::WriteShowVideo};
  return &functions;
}
