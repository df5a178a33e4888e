/*
 * Writes an MP4 file (H.264 with AAC) or a WebM file (VP9 with Opus) from RGB pictures, each shown
 * for a count of frames, with optional sound pulled from a callback. The constructor checks the
 * parameters, opens the container and the encoders, and writes the header. AddPicture, AddMix and
 * RepeatPicture then fill or reuse the one YUV picture and hand it to SendPicture, which first
 * pumps the sound up to that picture's end. Drain moves each finished packet into the file and
 * gives each picture its held duration. Finish flushes both encoders and writes the trailer, and
 * pictures after it fail.
 */
#include "app/media/VideoEncoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "app/media/FFmpegCommon.h"
#include "app/media/FFmpegLog.h"
#include "platform/FileNames.h"

namespace {

// ---------------------------------------------------------------- owners

struct FormatFree {
  // Closes the output file, when one was opened, before freeing the context. This also runs when a
  // failure throws before Finish.
  void operator()(AVFormatContext* f) const {
    if (f->pb) avio_closep(&f->pb);
    avformat_free_context(f);
  }
};
// Owns an options dictionary for one open call. The libraries leave in D the options they did not
// take, and that leftover is freed here.
struct DictFree {
  AVDictionary* D = nullptr;
  ~DictFree() { av_dict_free(&D); }
};

// The first of the sample formats this project converts to that the encoder
// takes.
AVSampleFormat PickSampleFormat(const AVCodec* codec) {
  // Order of preference: planar float, then interleaved float, then 16-bit integers, which
  // PumpAudio converts to with ToS16.
  const AVSampleFormat wanted[] = {AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16};
  // A codec that lists no formats is taken to accept planar float.
  if (!codec->sample_fmts) return AV_SAMPLE_FMT_FLTP;
  for (AVSampleFormat w : wanted)
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == w) return w;
  // None of the three is accepted, and OpenAudio fails on this.
  return AV_SAMPLE_FMT_NONE;
}

// Clamps to -1..1, scales to ±32767 and rounds to nearest. For example, 0.5 gives 16383.5, which
// lrint rounds to 16384 in the default even-rounding mode.
int16_t ToS16(float v) {
  const float s = std::clamp(v, -1.0f, 1.0f) * 32767.0f;
  return static_cast<int16_t>(std::lrint(s));
}

}  // namespace

// Any name ending in .webm, in any letter case, gives WebM. Every other name, with or without an
// extension, gives MP4.
VideoKind VideoKindOf(const std::string& path) {
  return EndsWithNoCase(path, ".webm") ? VideoKind::WebM : VideoKind::Mp4;
}

// Quality first held to 1..100 maps down linearly: 100 gives CRF 10, 60 gives 50, and 59 or lower
// is held at 51.
int H264Crf(int quality) {
  return std::clamp(110 - std::clamp(quality, 1, 100), 0, 51);
}

// Computes (110 - quality) × 1.55, rounded and held to 4..63. Quality 90 gives 31, 70 gives 62,
// and 69 or lower is held at 63.
int Vp9Crf(int quality) {
  const double crf = (110 - std::clamp(quality, 1, 100)) * 1.55;
  return std::clamp(static_cast<int>(std::lround(crf)), 4, 63);
}

// Returns the largest n up to 6 for which 2^n tile columns are each at least 256 pixels wide.
// Width 1920 gives 2 (four columns of 480), 640 gives 1, and widths under 512 give 0.
int Vp9TileColumns(int32_t width) {
  int log2 = 0;
  while (log2 < 6 && (static_cast<int64_t>(256) << (log2 + 1)) <= width) ++log2;
  return log2;
}

// ---------------------------------------------------------------- encoder

struct VideoEncoder::Impl {
  // Shown in every failure message in place of the path.
  std::string Name;
  VideoParams Params;
  // Declared before the codecs, frames and packet, so those are destroyed first and the file is
  // closed last.
  std::unique_ptr<AVFormatContext, FormatFree> Format;
  std::unique_ptr<AVCodecContext, CodecFree> Video, Audio;
  // Both streams belong to Format and are freed with it.
  AVStream* VideoStream = nullptr;
  // AudioStream stays null, like Audio, when no sound was asked for; PumpAudio and Finish test
  // Audio.
  AVStream* AudioStream = nullptr;
  // Converts RGB24 to YUV 4:2:0 at the same size.
  std::unique_ptr<SwsContext, SwsFree> Scaler;
  // Picture is the one frame the video encoder is fed. Sound is the one frame reused for every
  // block of sound.
  std::unique_ptr<AVFrame, FrameFree> Picture, Sound;
  std::unique_ptr<AVFrame, FrameFree> Kept[2];  // for AddMix
  // Reused for every packet Drain receives.
  std::unique_ptr<AVPacket, PacketFree> Packet;
  // Counts video frames so far, each picture counted for all the frames it is held. This count is
  // also the next picture's pts in units of 1/fps.
  int64_t Frames = 0;
  // The frames each picture sent and not yet out of the encoder is shown
  // for, by its time; the time of the last key frame asked for.
  std::map<int64_t, int64_t> Shown;
  // Starts far enough back that the first picture is already due a key frame by time, without
  // Frames - LastKey overflowing.
  int64_t LastKey = INT64_MIN / 2;
  // Set once Picture holds something, which RepeatPicture needs.
  bool HavePicture = false;
  // Set by Finish. Later pictures then fail, and a second Finish does nothing.
  bool Finished = false;
  // Sound: sample frames sent, the whole length, the encoder's frame size.
  int64_t AudioSent = 0;
  int64_t AudioTotal = 0;
  // Used when the encoder takes frames of any size.
  int AudioFrameSize = 1024;
  // Set after a short frame. The callback is then never asked again, even if it had more.
  bool AudioEnded = false;
  // Interleaved floats for one encoder frame, filled by the callback before conversion.
  std::vector<float> AudioBuffer;

  [[noreturn]] void Fail(const std::string& reason) const {
    throw EFlashError("Cannot write \"" + Name + "\": " + reason);
  }
  // Fails with what, the code's text and the log's last error line since
  // mark, when rc is an error.
  void Check(int rc, const std::string& what, uint64_t mark) const {
    if (rc >= 0) return;
    std::string reason = what + ": " + AVErrorText(rc);
    const std::string log = LogSince(mark);
    // The log line is added only when it says more than the code's own text.
    if (!log.empty() && log != AVErrorText(rc)) reason += " (" + log + ")";
    Fail(reason);
  }
  bool Mp4() const { return Params.Kind == VideoKind::Mp4; }

  std::unique_ptr<AVFrame, FrameFree> NewPicture() const;
  void Convert(const uint8_t* rgb, std::size_t stride, AVFrame* into);
  void OpenVideo();
  void OpenAudio();
  void Drain(AVCodecContext* codec, AVStream* stream);
  void SendPicture(int64_t frames, bool key);
  void PumpAudio(int64_t until);
};

// Creates the video stream and opens the H.264 or VP9 encoder for it. It runs before the header is
// written, because the stream's parameters are copied from the opened encoder.
void VideoEncoder::Impl::OpenVideo() {
  const char* encoderName = Mp4() ? "libx264" : "libvpx-vp9";
  const std::string what = Mp4() ? "H.264" : "VP9";
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec)
    Fail("the installed FFmpeg libraries have no " + what + " encoder (" + encoderName + ")");
  VideoStream = avformat_new_stream(Format.get(), nullptr);
  if (!VideoStream) Fail("out of memory");
  Video.reset(avcodec_alloc_context3(codec));
  if (!Video) Fail("out of memory");
  AVCodecContext* c = Video.get();
  c->width = Params.Width;
  c->height = Params.Height;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, Params.FramesPerSecond};
  c->framerate = AVRational{Params.FramesPerSecond, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  // A key frame at least every kKeySeconds, so that players seek quickly
  // (pictures held for longer than a frame: see SendPicture).
  c->gop_size = std::min(kKeySeconds * Params.FramesPerSecond, 600);
  c->thread_count = 0;  // the encoder's own threads, one set per core
  // The pictures are converted with the BT.709 matrix to limited range, and
  // tagged so that players convert them back the same way.
  c->colorspace = AVCOL_SPC_BT709;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  // Containers such as MP4 keep codec headers apart from the data, so the encoder must put them in
  // its extradata.
  if (Format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  DictFree options;
  if (Mp4()) {
    av_dict_set(&options.D, "preset", kH264Preset, 0);
    av_dict_set_int(&options.D, "crf", H264Crf(Params.Quality), 0);
  } else {
    c->bit_rate = 0;  // constant quality
    av_dict_set_int(&options.D, "crf", Vp9Crf(Params.Quality), 0);
    av_dict_set(&options.D, "deadline", "good", 0);
    av_dict_set_int(&options.D, "cpu-used", kVp9CpuUsed, 0);
    av_dict_set_int(&options.D, "row-mt", 1, 0);
    av_dict_set_int(&options.D, "tile-columns", Vp9TileColumns(Params.Width), 0);
  }
  // Taken before opening, so a failure's message can carry the encoder's own log line.
  const uint64_t mark = LogMark();
  Check(avcodec_open2(c, codec, &options.D),
        "cannot start the " + what + " encoder (" + encoderName + ")", mark);
  Check(avcodec_parameters_from_context(VideoStream->codecpar, c), "cannot set up the video", mark);
  // Writing the header may still change the stream's time base, and Drain rescales every packet to
  // whatever base the stream has then.
  VideoStream->time_base = c->time_base;
  // Only a constant-rate video declares its frame rate. With held pictures the rate varies.
  if (Params.ConstantRate) {
    VideoStream->avg_frame_rate = c->framerate;
    VideoStream->r_frame_rate = c->framerate;
  }
}

// Opens the AAC or Opus encoder at the fixed rate and channel count. It allocates the Sound frame
// and the staging buffer, and fixes the sound's total length from the picture count.
void VideoEncoder::Impl::OpenAudio() {
  const char* encoderName = Mp4() ? "aac" : "libopus";
  const std::string what = Mp4() ? "AAC" : "Opus";
  const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
  if (!codec)
    Fail("the installed FFmpeg libraries have no " + what + " encoder (" + encoderName + ")");
  const AVSampleFormat format = PickSampleFormat(codec);
  if (format == AV_SAMPLE_FMT_NONE)
    Fail("the " + what + " encoder (" + encoderName + ") takes no sample format this program has");
  AudioStream = avformat_new_stream(Format.get(), nullptr);
  if (!AudioStream) Fail("out of memory");
  Audio.reset(avcodec_alloc_context3(codec));
  if (!Audio) Fail("out of memory");
  AVCodecContext* c = Audio.get();
  c->sample_rate = kVideoAudioRate;
  av_channel_layout_default(&c->ch_layout, kVideoAudioChannels);
  c->sample_fmt = format;
  c->bit_rate = Mp4() ? kAacBitRate : kOpusBitRate;
  c->time_base = AVRational{1, kVideoAudioRate};
  if (Format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const uint64_t mark = LogMark();
  Check(avcodec_open2(c, codec, nullptr),
        "cannot start the " + what + " encoder (" + encoderName + ")", mark);
  Check(avcodec_parameters_from_context(AudioStream->codecpar, c), "cannot set up the sound", mark);
  AudioStream->time_base = c->time_base;
  // An encoder that takes any frame size reports 0, and then 1024 sample frames are sent at a
  // time.
  AudioFrameSize = c->frame_size > 0 ? c->frame_size : 1024;

  Sound.reset(av_frame_alloc());
  if (!Sound) Fail("out of memory");
  Sound->format = c->sample_fmt;
  Sound->sample_rate = c->sample_rate;
  // The buffer is allocated for a full frame. PumpAudio lowers nb_samples only for a last, short
  // frame.
  Sound->nb_samples = AudioFrameSize;
  Check(av_channel_layout_copy(&Sound->ch_layout, &c->ch_layout), "out of memory", mark);
  Check(av_frame_get_buffer(Sound.get(), 0), "out of memory", mark);
  AudioBuffer.resize(static_cast<std::size_t>(AudioFrameSize) * kVideoAudioChannels);
  // The sound lasts exactly as long as the pictures.
  AudioTotal = static_cast<int64_t>(
      std::llround(static_cast<double>(Params.Frames) * kVideoAudioRate / Params.FramesPerSecond));
}

// Checks the parameters before any library call. It then builds in the order the libraries need:
// output context, streams with open encoders, opened file and header, then packet, picture and
// colour converter.
VideoEncoder::VideoEncoder(const std::string& path, const std::string& name,
                           const VideoParams& params)
    : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.Name = name;
  m.Params = params;
  const VideoParams& p = m.Params;
  // 4:2:0 halves both chroma dimensions, so sizes must be even. AddMix relies on Width / 2 and
  // Height / 2 being exact.
  if (p.Width < 2 || p.Height < 2 || p.Width > 16384 || p.Height > 16384 || p.Width % 2 ||
      p.Height % 2)
    m.Fail("a picture of " + std::to_string(p.Width) + " x " + std::to_string(p.Height) +
           " pixels cannot be encoded (even sizes of 2..16384 only)");
  if (p.FramesPerSecond < 1 || p.FramesPerSecond > 1000)
    m.Fail("a frame rate of " + std::to_string(p.FramesPerSecond) + " cannot be encoded");
  // A length of 0 is accepted and gives an AudioTotal of 0, so no sound.
  if (p.Frames < 0) m.Fail("a length of " + std::to_string(p.Frames) + " frames was asked for");
  // Runs before any library call, so none of their log reaches the terminal.
  SetUpFFmpegLog();

  const char* formatName = m.Mp4() ? "mp4" : "webm";
  const AVOutputFormat* container = av_guess_format(formatName, nullptr, nullptr);
  if (!container)
    m.Fail(std::string("the installed FFmpeg libraries cannot write ") +
           (m.Mp4() ? "MP4" : "WebM") + " files");
  // "file:" keeps a name with a colon from being taken for a protocol.
  const std::string url = "file:" + path;
  uint64_t mark = LogMark();
  AVFormatContext* format = nullptr;
  m.Check(avformat_alloc_output_context2(&format, container, nullptr, url.c_str()),
          "cannot set up the file", mark);
  // From here on a failure closes and frees the context through FormatFree.
  m.Format.reset(format);

  m.OpenVideo();
  if (p.Audio) m.OpenAudio();

  mark = LogMark();
  // Opened only after both encoders started, so a missing or failing encoder stops before the file
  // is created or truncated.
  m.Check(avio_open(&format->pb, url.c_str(), AVIO_FLAG_WRITE), "cannot open the file", mark);
  DictFree options;
  // The index goes to the front when the file is finished, so that it plays
  // while it downloads.
  if (m.Mp4()) av_dict_set(&options.D, "movflags", "+faststart", 0);
  m.Check(avformat_write_header(format, &options.D), "cannot write the file's header", mark);

  m.Packet.reset(av_packet_alloc());
  if (!m.Packet) m.Fail("out of memory");
  m.Picture = m.NewPicture();

  m.Scaler.reset(sws_getContext(p.Width, p.Height, AV_PIX_FMT_RGB24, p.Width, p.Height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr,
                                nullptr, nullptr));
  if (!m.Scaler) m.Fail("cannot set up the colour conversion");
  // Full-range RGB in, BT.709 limited-range YUV out.
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // The arguments are the source table with full range (1), the BT.709 table with limited range
  // (0), then brightness 0 and contrast and saturation of 1.0 in 16.16 fixed point.
  sws_setColorspaceDetails(m.Scaler.get(), sws_getCoefficients(SWS_CS_DEFAULT), 1, bt709, 0, 0,
                           1 << 16, 1 << 16);
}

VideoEncoder::~VideoEncoder() = default;

// Makes a YUV 4:2:0 frame of the video's size with its own buffers, tagged with the encoder's
// BT.709 limited-range colour. It is used for Picture and for both Kept slots.
std::unique_ptr<AVFrame, FrameFree> VideoEncoder::Impl::NewPicture() const {
  std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
  if (!picture) Fail("out of memory");
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = Params.Width;
  picture->height = Params.Height;
  picture->colorspace = AVCOL_SPC_BT709;
  picture->color_primaries = AVCOL_PRI_BT709;
  picture->color_trc = AVCOL_TRC_BT709;
  picture->color_range = AVCOL_RANGE_MPEG;
  Check(av_frame_get_buffer(picture.get(), 0), "out of memory", LogMark());
  return picture;
}

void VideoEncoder::Impl::Convert(const uint8_t* rgb, std::size_t stride, AVFrame* into) {
  if (Finished) Fail("the video is already finished");
  // The encoder may still hold the frame's last picture: then a fresh buffer.
  Check(av_frame_make_writable(into), "out of memory", LogMark());
  const uint8_t* const planes[1] = {rgb};
  const int strides[1] = {static_cast<int>(stride)};
  // Converts the whole picture as one slice, rows 0 to Height, reading Height rows of packed RGB
  // spaced stride bytes apart.
  sws_scale(Scaler.get(), planes, strides, 0, Params.Height, into->data, into->linesize);
}

int64_t VideoEncoder::Frames() const {
  return impl_->Frames;
}

// Takes every packet the encoder has ready and writes it, until the encoder wants more input
// (EAGAIN) or is fully flushed (EOF). It runs after each frame sent and after each final flush.
void VideoEncoder::Impl::Drain(AVCodecContext* codec, AVStream* stream) {
  for (;;) {
    const uint64_t mark = LogMark();
    int rc = avcodec_receive_packet(codec, Packet.get());
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
    Check(rc, "the encoder failed", mark);
    if (codec == Video.get()) {
      // Every picture lasts until the next one; the last until the end.
      auto it = Shown.find(Packet->pts);
      // Packets come out in decode order, possibly after later pictures went in, so durations are
      // found by pts. A pts not found keeps the encoder's own duration.
      if (it != Shown.end()) {
        Packet->duration = it->second;
        Shown.erase(it);
      }
    }
    // Converts from the codec's base (1/fps or 1/rate) to the stream's base.
    av_packet_rescale_ts(Packet.get(), codec->time_base, stream->time_base);
    Packet->stream_index = stream->index;
    rc = av_interleaved_write_frame(Format.get(), Packet.get());
    av_packet_unref(Packet.get());
    Check(rc, "cannot write the file", mark);
  }
}

// Sends sound up to sample frame until, held to AudioTotal, in whole encoder frames, asking the
// callback repeatedly to fill each one. With a frame size of 1024, until 2500 sends three frames
// and leaves AudioSent at 3072 (given that much total), so the sound runs up to one frame ahead of
// the pictures.
void VideoEncoder::Impl::PumpAudio(int64_t until) {
  if (!Audio) return;
  until = std::min(until, AudioTotal);
  const std::size_t channels = kVideoAudioChannels;
  while (!AudioEnded && AudioSent < until) {
    // The last frame is cut to what remains of AudioTotal, so the sound never outlasts the
    // pictures.
    const int want = static_cast<int>(std::min<int64_t>(AudioFrameSize, AudioTotal - AudioSent));
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(want)) {
      const std::size_t n = Params.Audio(AudioBuffer.data() + got * channels, want - got);
      if (n == 0) break;
      // A callback that returns more than it was asked for is counted only up to want.
      got += std::min(n, want - got);
    }
    // A short frame ends the sound, whether the source ran out or AudioTotal was reached.
    if (got < static_cast<std::size_t>(AudioFrameSize)) AudioEnded = true;  // the last frame
    if (got == 0) break;

    const uint64_t mark = LogMark();
    // The full size is restored first because make_writable may allocate a new buffer sized by
    // nb_samples. Only then is the real count set.
    Sound->nb_samples = AudioFrameSize;
    Check(av_frame_make_writable(Sound.get()), "out of memory", mark);
    Sound->nb_samples = static_cast<int>(got);
    const float* in = AudioBuffer.data();
    // Converts the interleaved floats to the encoder's format: split per channel for planar float,
    // copied as they are for interleaved float, otherwise rounded to 16-bit.
    switch (Audio->sample_fmt) {
      case AV_SAMPLE_FMT_FLTP:
        for (std::size_t c = 0; c < channels; ++c) {
          auto* out = reinterpret_cast<float*>(Sound->data[c]);
          for (std::size_t i = 0; i < got; ++i) out[i] = in[i * channels + c];
        }
        break;
      case AV_SAMPLE_FMT_FLT:
        std::copy(in, in + got * channels, reinterpret_cast<float*>(Sound->data[0]));
        break;
      default: {
        auto* out = reinterpret_cast<int16_t*>(Sound->data[0]);
        for (std::size_t i = 0; i < got * channels; ++i) out[i] = ToS16(in[i]);
        break;
      }
    }
    // The pts counts sample frames, which matches the 1/rate time base.
    Sound->pts = AudioSent;
    AudioSent += static_cast<int64_t>(got);
    Check(avcodec_send_frame(Audio.get(), Sound.get()), "the sound encoder failed", mark);
    Drain(Audio.get(), AudioStream);
  }
}

// Sends Picture to the video encoder with pts Frames, held for frames frames. Before that it sends
// the sound up to the picture's end.
void VideoEncoder::Impl::SendPicture(int64_t frames, bool key) {
  if (frames < 1) Fail("a picture shown for " + std::to_string(frames) + " frames");
  // Held pictures make few frames of many seconds: key frames then come by
  // time, not by the encoder's count of frames.
  if (!Params.ConstantRate && Frames - LastKey >= int64_t{kKeySeconds} * Params.FramesPerSecond)
    key = true;
  // A key frame asked for by the caller also restarts the count.
  if (key) LastKey = Frames;
  Picture->pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  Picture->pts = Frames;
  // A picture starting at frame 100 and held for 50 is recorded as Shown[100] = 50, and the next
  // picture starts at 150.
  Shown[Frames] = frames;
  Frames += frames;
  // The sound up to the end of this picture goes in alongside it.
  PumpAudio(static_cast<int64_t>(
      std::llround(static_cast<double>(Frames) * kVideoAudioRate / Params.FramesPerSecond)));
  const uint64_t mark = LogMark();
  Check(avcodec_send_frame(Video.get(), Picture.get()), "the video encoder failed", mark);
  Drain(Video.get(), VideoStream);
}

// Converts the RGB picture into Picture and sends it for frames frames; key asks for a key frame.
void VideoEncoder::AddPicture(const uint8_t* rgb, std::size_t stride, int64_t frames, bool key) {
  Impl& m = *impl_;
  m.Convert(rgb, stride, m.Picture.get());
  m.HavePicture = true;
  m.SendPicture(frames, key);
}

// Stores a converted picture in slot 0 or 1 for AddMix, allocating that slot's frame on first use.
// It sends nothing to the encoder.
void VideoEncoder::KeepPicture(int slot, const uint8_t* rgb, std::size_t stride) {
  Impl& m = *impl_;
  if (slot < 0 || slot > 1) m.Fail("no picture slot " + std::to_string(slot));
  if (!m.Kept[slot]) m.Kept[slot] = m.NewPicture();
  m.Convert(rgb, stride, m.Kept[slot].get());
}

// Blends the two kept pictures into Picture by t and sends the result. t = 0 gives slot 0, t = 1
// gives slot 1, and values outside 0..1 are held to it. The caller never asks for a key frame
// here.
void VideoEncoder::AddMix(double t, int64_t frames) {
  Impl& m = *impl_;
  if (m.Finished) m.Fail("the video is already finished");
  if (!m.Kept[0] || !m.Kept[1]) m.Fail("no pictures to mix");
  m.Check(av_frame_make_writable(m.Picture.get()), "out of memory", LogMark());
  // 16-bit fixed point: each sample a + (b - a) * t, rounded.
  const auto w = static_cast<int32_t>(std::lround(std::clamp(t, 0.0, 1.0) * 65536));
  const AVFrame* a = m.Kept[0].get();
  const AVFrame* b = m.Kept[1].get();
  AVFrame* out = m.Picture.get();
  for (int plane = 0; plane < 3; ++plane) {
    // The two chroma planes of 4:2:0 are half size in both directions.
    const int width = plane == 0 ? m.Params.Width : m.Params.Width / 2;
    const int height = plane == 0 ? m.Params.Height : m.Params.Height / 2;
    for (int y = 0; y < height; ++y) {
      const uint8_t* pa = a->data[plane] + static_cast<std::ptrdiff_t>(y) * a->linesize[plane];
      const uint8_t* pb = b->data[plane] + static_cast<std::ptrdiff_t>(y) * b->linesize[plane];
      uint8_t* po = out->data[plane] + static_cast<std::ptrdiff_t>(y) * out->linesize[plane];
      // For example, a = 100, b = 200 and w = 16384 give (100 × 16384 + 32768) >> 16 = 25, so the
      // sample is 125. Since w is at most 65536, the result stays between a and b.
      for (int x = 0; x < width; ++x)
        po[x] = static_cast<uint8_t>(pa[x] + (((pb[x] - pa[x]) * w + 32768) >> 16));
    }
  }
  m.HavePicture = true;
  m.SendPicture(frames, false);
}

// Sends the last picture again for frames more frames without converting anything, because Picture
// still holds it.
void VideoEncoder::RepeatPicture(int64_t frames) {
  Impl& m = *impl_;
  if (m.Finished) m.Fail("the video is already finished");
  if (!m.HavePicture) m.Fail("no picture to repeat");
  m.SendPicture(frames, false);
}

// Pads the sound to its full length, as far as the source allows, then flushes the video encoder
// and then the sound encoder, writes the trailer and closes the file.
void VideoEncoder::Finish() {
  Impl& m = *impl_;
  if (m.Finished) return;
  m.PumpAudio(m.AudioTotal);
  uint64_t mark = LogMark();
  // A null frame flushes the encoder, and Drain then writes everything it still held.
  m.Check(avcodec_send_frame(m.Video.get(), nullptr), "the video encoder failed", mark);
  m.Drain(m.Video.get(), m.VideoStream);
  if (m.Audio) {
    mark = LogMark();
    m.Check(avcodec_send_frame(m.Audio.get(), nullptr), "the sound encoder failed", mark);
    m.Drain(m.Audio.get(), m.AudioStream);
  }
  mark = LogMark();
  m.Check(av_write_trailer(m.Format.get()), "cannot finish the file", mark);
  // Closing returns any error from the final writes.
  m.Check(avio_closep(&m.Format->pb), "cannot write the file", mark);
  // Set only after every step succeeded.
  m.Finished = true;
}
