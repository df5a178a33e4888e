// Stream-sound steps of the movie's body writer. The stream sound object is
// not part of the engine yet, so a movie never has one switched on.
#include "composer/Movie.h"

uint8_t TFlashMovie::WriteStreamSoundHead(TBitsEngine&) {
  return 1;
}

void TFlashMovie::WriteStreamSoundBlock(TBitsEngine&, uint16_t) {}
