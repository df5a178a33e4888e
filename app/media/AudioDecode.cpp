#include "app/media/AudioDecode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "app/media/FFmpegCommon.h"
#include "app/media/FFmpegLog.h"

namespace {

// Damaged packets (or failed reads) skipped before the file is given up.
constexpr int kMaxDamagedPackets = 200;
// Bytes the demuxer reads from the file at a time.
constexpr int kIOBufferSize = 64 * 1024;
// Sample frames one decoded frame may carry, before and after resampling:
// far more than any codec makes (FLAC's largest block is 65535), so only
// nonsense is refused.
constexpr int kMaxFrameSamples = 1 << 20;
// Rates and channel counts taken from a file.
constexpr int kMaxSourceRate = 1536000;
constexpr int kMaxSourceChannels = 64;
// Rates and channel counts a caller may ask for.
constexpr int kMinRate = 1000, kMaxRate = 384000;
constexpr int kMaxChannels = 8;

// Nested files (playlists, references to other files) are never opened.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<TReadOnlyFileStream*>(opaque);
  try {
    const std::size_t n = file->Read(buffer, static_cast<std::size_t>(std::max(size, 0)));
    return n == 0 ? AVERROR_EOF : static_cast<int>(n);
  } catch (const EFlashError&) {
    return AVERROR(EIO);
  }
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<TReadOnlyFileStream*>(opaque);
  try {
    if (whence & AVSEEK_SIZE) return file->Size();
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        return file->Seek(offset, TSeekOrigin::Beginning);
      case SEEK_CUR:
        return file->Seek(offset, TSeekOrigin::Current);
      case SEEK_END:
        return file->Seek(offset, TSeekOrigin::End);
      default:
        return AVERROR(EINVAL);
    }
  } catch (const EFlashError&) {
    return AVERROR(EIO);
  }
}

struct FormatCloser {
  void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
struct IOFree {
  void operator()(AVIOContext* p) const {
    av_freep(&p->buffer);
    avio_context_free(&p);
  }
};

// A channel layout that frees itself.
struct Layout {
  AVChannelLayout L{};
  Layout() = default;
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  ~Layout() { av_channel_layout_uninit(&L); }
};

}  // namespace

// ---------------------------------------------------------------- decoder

struct AudioDecoder::Impl {
  std::string path;
  int rate = 0, channels = 0;
  std::unique_ptr<TReadOnlyFileStream> file;
  // Everything below is made again by Open.
  std::unique_ptr<AVIOContext, IOFree> io;
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecFree> codec;
  std::unique_ptr<SwrContext, SwrFree> swr;
  std::unique_ptr<AVPacket, PacketFree> packet;
  std::unique_ptr<AVFrame, FrameFree> frame;
  int stream = -1;
  double duration = 0;
  // What the resampler was set up for.
  int swrRate = 0;
  int swrFormat = -1;
  Layout swrLayout;
  Layout outLayout;
  // Converted samples not yet read, interleaved; pendingPos counts floats.
  std::vector<float> pending;
  std::size_t pendingPos = 0;
  bool demuxed = false;  // the file has no more packets
  bool decoderFlushed = false;
  bool ended = false;  // no more samples will come
  int damaged = 0;

  [[noreturn]] void Fail(const std::string& reason) const {
    throw EFlashError(SoundReadError(path, reason));
  }

  void Open();
  void Close();
  bool Fill();
  void Damaged(int code);
  void Convert(const AVFrame& f);
  void SetUpResampler(const AVFrame& f);
  void Drain();  // what the resampler still holds
};

void AudioDecoder::Impl::Close() {
  frame.reset();
  packet.reset();
  swr.reset();
  codec.reset();
  format.reset();  // before the I/O context it reads through
  io.reset();
  av_channel_layout_uninit(&swrLayout.L);
  swrRate = 0;
  swrFormat = -1;
  pending.clear();
  pendingPos = 0;
  demuxed = decoderFlushed = ended = false;
  damaged = 0;
  stream = -1;
}

void AudioDecoder::Impl::Open() {
  Close();
  file->SetPosition(0);
  if (file->Size() == 0) Fail("the file is empty");

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIOBufferSize));
  if (!buffer) Fail("out of memory");
  AVIOContext* rawIO =
      avio_alloc_context(buffer, kIOBufferSize, 0, file.get(), ReadPacket, nullptr, SeekFile);
  if (!rawIO) {
    av_free(buffer);
    Fail("out of memory");
  }
  io.reset(rawIO);

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) Fail("out of memory");
  raw->pb = io.get();
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->io_open = RefuseNestedOpen;
  // The name only helps the format guess; the file is read through io.
  int rc = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (rc < 0) {  // the context is freed on failure
    // Files of no known format end here, often with a bare "invalid
    // argument" from the format that guessed best.
    if (rc == AVERROR(EINVAL) || rc == AVERROR_INVALIDDATA)
      Fail("unknown or damaged sound format (" + AVErrorText(rc) + ")");
    Fail(AVErrorText(rc));
  }
  format.reset(raw);
  rc = avformat_find_stream_info(format.get(), nullptr);
  if (rc < 0) Fail(AVErrorText(rc));

  rc = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (rc < 0) Fail("it holds no audio stream");
  stream = rc;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (int(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  AVStream* st = format->streams[stream];

  const AVCodec* decoder = avcodec_find_decoder(st->codecpar->codec_id);
  if (!decoder)
    Fail("no decoder for its audio (" + std::string(avcodec_get_name(st->codecpar->codec_id)) +
         ")");
  codec.reset(avcodec_alloc_context3(decoder));
  if (!codec) Fail("out of memory");
  rc = avcodec_parameters_to_context(codec.get(), st->codecpar);
  if (rc < 0) Fail(AVErrorText(rc));
  codec->pkt_timebase = st->time_base;
  codec->thread_count = 1;
  rc = avcodec_open2(codec.get(), decoder, nullptr);
  if (rc < 0) Fail(AVErrorText(rc));

  packet.reset(av_packet_alloc());
  frame.reset(av_frame_alloc());
  if (!packet || !frame) Fail("out of memory");

  duration = 0;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    duration = double(format->duration) / AV_TIME_BASE;
  else if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
    duration = double(st->duration) * av_q2d(st->time_base);
  if (!std::isfinite(duration) || duration < 0) duration = 0;
}

void AudioDecoder::Impl::Damaged(int code) {
  if (++damaged > kMaxDamagedPackets)
    Fail("too much damaged audio data (" + AVErrorText(code) + ")");
}

void AudioDecoder::Impl::SetUpResampler(const AVFrame& f) {
  Drain();
  Layout in;
  if (f.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&f.ch_layout) == 0)
    av_channel_layout_default(&in.L, f.ch_layout.nb_channels);
  else if (av_channel_layout_copy(&in.L, &f.ch_layout) < 0)
    Fail("out of memory");
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &outLayout.L, AV_SAMPLE_FMT_FLT, rate, &in.L,
                               static_cast<AVSampleFormat>(f.format), f.sample_rate, 0, nullptr);
  swr.reset(raw);
  if (rc < 0) Fail(AVErrorText(rc));
  // Fewer channels mix to at most full scale (stereo to mono is the mean),
  // so a downmix cannot clip.
  av_opt_set_double(swr.get(), "rematrix_maxval", 1.0, 0);
  rc = swr_init(swr.get());
  if (rc < 0) Fail(AVErrorText(rc));
  av_channel_layout_uninit(&swrLayout.L);
  if (av_channel_layout_copy(&swrLayout.L, &f.ch_layout) < 0) Fail("out of memory");
  swrRate = f.sample_rate;
  swrFormat = f.format;
}

void AudioDecoder::Impl::Convert(const AVFrame& f) {
  const int n = f.nb_samples;
  if (n <= 0) return;
  if (n > kMaxFrameSamples || f.sample_rate <= 0 || f.sample_rate > kMaxSourceRate ||
      int64_t(n) * rate / f.sample_rate > kMaxFrameSamples || f.ch_layout.nb_channels <= 0 ||
      f.ch_layout.nb_channels > kMaxSourceChannels ||
      av_get_bytes_per_sample(static_cast<AVSampleFormat>(f.format)) <= 0) {
    Damaged(AVERROR_INVALIDDATA);
    return;
  }
  if (!swr || swrRate != f.sample_rate || swrFormat != f.format ||
      av_channel_layout_compare(&swrLayout.L, &f.ch_layout) != 0)
    SetUpResampler(f);
  const int room = swr_get_out_samples(swr.get(), n);
  if (room < 0) Fail(AVErrorText(room));
  const std::size_t at = pending.size();
  pending.resize(at + std::size_t(room) * channels);
  auto* out = reinterpret_cast<uint8_t*>(pending.data() + at);
  const int got =
      swr_convert(swr.get(), &out, room, const_cast<const uint8_t**>(f.extended_data), n);
  if (got < 0) Fail(AVErrorText(got));
  pending.resize(at + std::size_t(got) * channels);
}

void AudioDecoder::Impl::Drain() {
  if (!swr) return;
  for (;;) {
    const int room = swr_get_out_samples(swr.get(), 0);
    if (room <= 0) break;
    const std::size_t at = pending.size();
    pending.resize(at + std::size_t(room) * channels);
    auto* out = reinterpret_cast<uint8_t*>(pending.data() + at);
    const int got = swr_convert(swr.get(), &out, room, nullptr, 0);
    pending.resize(at + std::size_t(std::max(got, 0)) * channels);
    if (got <= 0) break;
  }
  swr.reset();
}

bool AudioDecoder::Impl::Fill() {
  pending.clear();
  pendingPos = 0;
  while (pending.empty() && !ended) {
    int rc = avcodec_receive_frame(codec.get(), frame.get());
    if (rc == 0) {
      Convert(*frame);
      av_frame_unref(frame.get());
      continue;
    }
    if (rc == AVERROR_EOF) {
      Drain();
      ended = true;
      break;
    }
    if (rc != AVERROR(EAGAIN)) {
      Damaged(rc);
      continue;
    }
    // The decoder wants more data.
    if (demuxed) {
      if (decoderFlushed) {  // a decoder that never says it is done
        Drain();
        ended = true;
        break;
      }
      avcodec_send_packet(codec.get(), nullptr);
      decoderFlushed = true;
      continue;
    }
    rc = av_read_frame(format.get(), packet.get());
    if (rc < 0) {
      if (rc == AVERROR_EOF || avio_feof(format->pb)) {
        demuxed = true;
      } else {
        Damaged(rc);
      }
      continue;
    }
    if (packet->stream_index == stream) {
      rc = avcodec_send_packet(codec.get(), packet.get());
      if (rc < 0 && rc != AVERROR(EAGAIN)) Damaged(rc);
    }
    av_packet_unref(packet.get());
  }
  return !pending.empty();
}

AudioDecoder::AudioDecoder(const std::string& path, int sampleRate, int channels)
    : impl_(std::make_unique<Impl>()) {
  SetUpFFmpegLog();
  Impl& d = *impl_;
  d.path = path;
  if (sampleRate < kMinRate || sampleRate > kMaxRate)
    d.Fail("cannot decode to " + std::to_string(sampleRate) + " Hz");
  if (channels < 1 || channels > kMaxChannels)
    d.Fail("cannot decode to " + std::to_string(channels) + " channels");
  d.rate = sampleRate;
  d.channels = channels;
  av_channel_layout_default(&d.outLayout.L, channels);
  d.file = std::make_unique<TReadOnlyFileStream>(path, "sound");
  d.Open();
  if (!d.Fill()) d.Fail("it holds no audio samples");
}

AudioDecoder::~AudioDecoder() {
  if (impl_) impl_->Close();
}

std::size_t AudioDecoder::Read(float* interleaved, std::size_t frames) {
  Impl& d = *impl_;
  const auto ch = static_cast<std::size_t>(d.channels);
  std::size_t done = 0;
  while (done < frames) {
    if (d.pendingPos >= d.pending.size() && !d.Fill()) break;
    const std::size_t n = std::min(frames - done, (d.pending.size() - d.pendingPos) / ch);
    std::copy_n(d.pending.data() + d.pendingPos, n * ch, interleaved + done * ch);
    d.pendingPos += n * ch;
    done += n;
  }
  return done;
}

void AudioDecoder::Rewind() {
  // Opening the file again (rather than seeking) gives every pass exactly
  // the same samples, also for formats that cannot seek.
  impl_->Open();
}

double AudioDecoder::DurationSeconds() const {
  return impl_->duration;
}

int AudioDecoder::SampleRate() const {
  return impl_->rate;
}

int AudioDecoder::Channels() const {
  return impl_->channels;
}

const std::string& AudioDecoder::Path() const {
  return impl_->path;
}

// ---------------------------------------------------------------- track

MusicTrack::MusicTrack(const std::string& path, int sampleRate, int channels, int64_t totalFrames,
                       double fadeSeconds)
    : decoder_(path, sampleRate, channels), total_(totalFrames) {
  if (totalFrames < 0)
    throw EFlashError(SoundReadError(
        path, "a length of " + std::to_string(totalFrames) + " sample frames was asked for"));
  if (fadeSeconds > 0) {
    const double wanted = fadeSeconds * sampleRate;
    fade_ = wanted >= double(total_ / 2) ? total_ / 2 : std::llround(wanted);
  }
}

std::size_t MusicTrack::Read(float* interleaved, std::size_t frames) {
  const auto ch = static_cast<std::size_t>(decoder_.Channels());
  const int64_t left = total_ - done_;
  const std::size_t want =
      left <= 0 ? 0 : (uint64_t(left) < frames ? static_cast<std::size_t>(left) : frames);
  std::size_t got = 0;
  bool rewound = false;  // a pass just started and has given nothing yet
  while (got < want) {
    const std::size_t n = decoder_.Read(interleaved + got * ch, want - got);
    if (n > 0) {
      got += n;
      rewound = false;
      continue;
    }
    if (rewound) {  // the file gives nothing any more: silence to the end
      std::fill(interleaved + got * ch, interleaved + want * ch, 0.0f);
      got = want;
      break;
    }
    decoder_.Rewind();
    rewound = true;
  }
  // The fade: gain t² with t running from 1 to 0 over the fade, so that the
  // music grows quieter evenly to the ear and the last frame is silent.
  const int64_t fadeStart = total_ - fade_;
  for (std::size_t i = 0; i < got; ++i) {
    const int64_t pos = done_ + int64_t(i);
    if (pos < fadeStart) continue;
    const double t = double(total_ - 1 - pos) / double(fade_);
    const auto gain = static_cast<float>(t * t);
    for (std::size_t c = 0; c < ch; ++c) interleaved[i * ch + c] *= gain;
  }
  done_ += int64_t(got);
  return got;
}
