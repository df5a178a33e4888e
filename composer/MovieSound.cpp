// The movie's sounds: the stream sound with its head and per-frame blocks in
// the body writer, and event sounds as characters.
#include <memory>

#include "composer/Movie.h"
#include "composer/Sound.h"

TFlashSound& TFlashMovie::StreamSound() {
  if (!streamSound_) {
    auto sound = std::make_unique<TFlashSound>(this);
    sound->Loop = true;
    streamSound_ = std::move(sound);
    streamSoundOn_ = true;
  }
  return static_cast<TFlashSound&>(*streamSound_);
}

TFlashSound* TFlashMovie::NewSound(const std::string& fileName) {
  // A sound without its file would be an event sound without data.
  if (!FileExists(fileName))
    throw EFlashError("The sound file \"" + fileName + "\" does not exist");
  auto sound = std::make_unique<TFlashSound>(this, fileName);
  sound->SetCharacterId(NextCharacterId);
  TFlashSound* raw = Add(std::move(sound));
  ++NextCharacterId;
  return raw;
}

uint8_t TFlashMovie::WriteStreamSoundHead(TBitsEngine& be) {
  TFlashSound& sound = StreamSound();
  TSWFSoundStreamHead2 head;
  sound.FillStreamHead(head, FrameRate());
  head.WriteTo(be);
  return sound.RequiredVersion();
}

void TFlashMovie::WriteStreamSoundBlock(TBitsEngine& be, uint16_t framesBefore) {
  TFlashSound& sound = StreamSound();
  if (sound.StartFrame <= framesBefore) sound.WriteStreamBlock(be);
}
