#include "app/build/Music.h"

#include "app/build/MediaLibrary.h"
#include "composer/Movie.h"
#include "composer/Sound.h"
#include "platform/FileNames.h"
#include "platform/ReadOnlyFile.h"

namespace {

// Frames one movie holds (its frame count is 16 bits).
constexpr double kMovieFramesMax = 65535;

// Tries the file as it is: a WAV or MP3 the movie plays without recoding.
// Returns false, leaving the movie unchanged, when the movie cannot carry it
// so (another sample rate, another format, no sound found).
bool AddAsItIs(TFlashMovie& movie, const std::string& musicFile) {
  auto file = std::make_unique<TReadOnlyFileStream>(musicFile, "sound");
  const std::string ext = UpperCase(ExtractFileExt(musicFile));
  if (ext != ".WAV" && ext != ".MP3") return false;
  try {
    auto reader = std::make_unique<TWaveReader>();
    reader->FileName = musicFile;
    if (ext == ".MP3")
      reader->OpenMP3(std::move(file));
    else
      reader->OpenWave(std::move(file));
    SetMovieMusicReader(movie, musicFile, std::move(reader));
    return true;
  } catch (const EFlashError&) {
    return false;  // decoded instead; a file that cannot be is reported then
  }
}

}  // namespace

std::unique_ptr<TMemoryStream> EncodeMusicMP3(const std::string& musicFile, double maxSeconds,
                                              const MusicPoll& poll) {
  return Media().EncodeMusicMP3(musicFile, maxSeconds, poll);
}

void AddShowMusic(TFlashMovie& movie, const std::string& musicFile, const MusicPoll& poll) {
  if (AddAsItIs(movie, musicFile)) return;
  // Nothing beyond what the longest movie at this frame rate can play.
  const double rate = movie.FrameRate();
  const double longest = rate > 0 ? (kMovieFramesMax + 1) / rate : kShowMusicLongest;
  SetMovieMusicMP3(movie, musicFile, EncodeMusicMP3(musicFile, longest, poll));
}
