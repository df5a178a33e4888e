#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <vector>

#include "app/build/MediaLibrary.h"
#include "app/build/Music.h"
#include "app/media/AudioDecode.h"

namespace {

// Most bytes reserved ahead for the MP3 data: a song of eight minutes.
constexpr double kReserveMost = 8 * 1024 * 1024;
// Sample frames encoded per call.
constexpr std::size_t kChunk = 4608;
// LAME's 128 kbit/s quality/speed setting: its own default, a good balance
// of sound and speed.
constexpr int kLameQuality = 3;

// LAME reports to the terminal unless given its own reporters.
void Silent(const char*, va_list) {}

struct LameClose {
  void operator()(lame_global_flags* p) const { lame_close(p); }
};

[[noreturn]] void EncoderFailed(const std::string& file, int code) {
  throw EFlashError("Cannot encode sound \"" + file + "\" as MP3: the encoder failed (" +
                    std::to_string(code) + ")");
}

}  // namespace

namespace media {

std::unique_ptr<TMemoryStream> EncodeMusicMP3(const std::string& musicFile, double maxSeconds,
                                              const MusicPoll& poll) {
  AudioDecoder decoder(musicFile, kShowMusicRate, kShowMusicChannels);

  std::unique_ptr<lame_global_flags, LameClose> lame(lame_init());
  if (!lame) EncoderFailed(musicFile, -1);
  lame_global_flags* gf = lame.get();
  lame_set_errorf(gf, Silent);
  lame_set_debugf(gf, Silent);
  lame_set_msgf(gf, Silent);
  lame_set_in_samplerate(gf, kShowMusicRate);
  lame_set_out_samplerate(gf, kShowMusicRate);
  lame_set_num_channels(gf, kShowMusicChannels);
  lame_set_mode(gf, JOINT_STEREO);
  lame_set_VBR(gf, vbr_off);
  lame_set_brate(gf, kShowMusicBitRate);
  lame_set_quality(gf, kLameQuality);
  // Only audio frames: no Xing/Info frame and no ID3 tags.
  lame_set_bWriteVbrTag(gf, 0);
  lame_set_write_id3tag_automatic(gf, 0);
  if (const int rc = lame_init_params(gf); rc < 0) EncoderFailed(musicFile, rc);

  const double seconds = maxSeconds > 0 ? std::min(maxSeconds, kShowMusicLongest) : 0;
  const auto maxFrames = static_cast<int64_t>(std::ceil(seconds * kShowMusicRate));
  auto out = std::make_unique<TMemoryStream>();
  // Room for the length the file declares, so that the data of a song is
  // not copied as it grows; only a hint, as the file may declare anything.
  const double expected = std::min(decoder.DurationSeconds(), seconds) * kShowMusicBitRate * 125;
  out->Reserve(static_cast<std::size_t>(std::min(expected, kReserveMost)) + 8192);

  std::vector<float> pcm(kChunk * kShowMusicChannels);
  // LAME's worst case for n sample frames: 1.25 n + 7200 bytes.
  std::vector<unsigned char> mp3(kChunk * 5 / 4 + 7200);
  int64_t done = 0;
  while (done < maxFrames) {
    if (poll) poll();
    const auto want = static_cast<std::size_t>(std::min<int64_t>(kChunk, maxFrames - done));
    const std::size_t n = decoder.Read(pcm.data(), want);
    if (n == 0) break;
    // Float sources may hold anything: NaN and infinities become silence and
    // peaks are held to full scale.
    for (std::size_t i = 0; i < n * kShowMusicChannels; ++i)
      pcm[i] = std::isfinite(pcm[i]) ? std::clamp(pcm[i], -1.0f, 1.0f) : 0.0f;
    const int bytes = lame_encode_buffer_interleaved_ieee_float(
        gf, pcm.data(), static_cast<int>(n), mp3.data(), static_cast<int>(mp3.size()));
    if (bytes < 0) EncoderFailed(musicFile, bytes);
    out->Write(mp3.data(), static_cast<std::size_t>(bytes));
    done += static_cast<int64_t>(n);
  }
  const int bytes = lame_encode_flush(gf, mp3.data(), static_cast<int>(mp3.size()));
  if (bytes < 0) EncoderFailed(musicFile, bytes);
  out->Write(mp3.data(), static_cast<std::size_t>(bytes));
  out->SetPosition(0);
  return out;
}

}  // namespace media
