// JPEG through libjpeg: colour images as 24-bit blue, green, red pixels, grey
// images as 8-bit pixels with a grey palette, CMYK and YCCK images converted
// to RGB (Adobe files store the inks inverted). Data that ends before the
// end-of-image marker is refused. libjpeg reports errors by jumping back to
// the setjmp in DecodeInto; what survives the jump lives in the JpegJob.

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
// (after jpeglib.h)
#include <jerror.h>

#include <vector>

#include "platform/ImageDecoders.h"

namespace {

struct JpegJob;

// libjpeg hands the error manager back as cinfo->err; the job is found from it.
struct ErrorManager {
  jpeg_error_mgr pub;
  JpegJob* job;
};

struct JpegJob {
  ErrorManager err;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  std::string name;
  std::size_t maxBytes = 0;
  std::string error;
  TDecodedImage image;
  std::vector<uint8_t> cmykRow;
};

void OnError(j_common_ptr cinfo) {
  JpegJob* job = reinterpret_cast<ErrorManager*>(cinfo->err)->job;
  if (job->error.empty()) {
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    job->error = text;
  }
  std::longjmp(job->jump, 1);
}

// Warnings are not printed, but the one for data that ends before the
// end-of-image marker is an error: libjpeg would otherwise fill the missing
// part of the picture with grey and carry on.
void OnEmit(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
    reinterpret_cast<ErrorManager*>(cinfo->err)->job->error = IMAGE_TRUNCATED;
    (*cinfo->err->error_exit)(cinfo);
  }
}

void OnProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > MAX_JPEG_SCANS) {
    JpegJob* job = reinterpret_cast<ErrorManager*>(cinfo->err)->job;
    job->error = "the JPEG data has more than " + std::to_string(MAX_JPEG_SCANS) + " scans";
    (*cinfo->err->error_exit)(cinfo);
  }
}

bool DecodeInto(JpegJob* job, jpeg_decompress_struct* cinfo, const uint8_t* data,
                std::size_t size) {
  cinfo->err = jpeg_std_error(&job->err.pub);
  job->err.job = job;
  job->err.pub.error_exit = OnError;
  job->err.pub.emit_message = OnEmit;
  if (setjmp(job->jump)) {
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_create_decompress(cinfo);
  job->progress.progress_monitor = OnProgress;
  cinfo->progress = &job->progress;
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(cinfo, TRUE);

  bool cmyk = false;
  int bitCount = 24;
  switch (cinfo->jpeg_color_space) {
    case JCS_GRAYSCALE:
      cinfo->out_color_space = JCS_GRAYSCALE;
      bitCount = 8;
      break;
    case JCS_CMYK:
    case JCS_YCCK:
      cinfo->out_color_space = JCS_CMYK;
      cmyk = true;
      break;
    default:
      cinfo->out_color_space = JCS_EXT_BGR;
      break;
  }
  // Refuse oversized pictures before libjpeg allocates its buffers for them.
  try {
    CheckImageSize(cinfo->image_width, cinfo->image_height, bitCount, job->name, job->maxBytes);
  } catch (const std::exception& e) {
    job->error = e.what();
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  jpeg_start_decompress(cinfo);
  try {
    job->image.Allocate(cinfo->output_width, cinfo->output_height, bitCount, job->name,
                        job->maxBytes);
    if (cmyk) job->cmykRow.resize(static_cast<std::size_t>(cinfo->output_width) * 4);
  } catch (const std::exception& e) {
    job->error = e.what();
    jpeg_destroy_decompress(cinfo);
    return false;
  }
  if (bitCount == 8) job->image.SetGreyPalette();
  const bool inverted = cinfo->saw_Adobe_marker;
  while (cinfo->output_scanline < cinfo->output_height) {
    uint8_t* row = job->image.Row(cinfo->output_scanline);
    JSAMPROW target = cmyk ? job->cmykRow.data() : row;
    if (jpeg_read_scanlines(cinfo, &target, 1) != 1) break;
    if (cmyk) {
      // libjpeg gives the four channels as stored; Adobe files store them
      // inverted (255 is no ink), which is what the colour is computed from.
      const uint8_t* p = job->cmykRow.data();
      for (uint32_t x = 0; x < job->image.Width; ++x, p += 4, row += 3) {
        auto white = [inverted](uint8_t v) -> unsigned { return inverted ? v : 255u - v; };
        const unsigned k = white(p[3]);
        row[0] = static_cast<uint8_t>((white(p[2]) * k + 127) / 255);  // blue from yellow
        row[1] = static_cast<uint8_t>((white(p[1]) * k + 127) / 255);  // green from magenta
        row[2] = static_cast<uint8_t>((white(p[0]) * k + 127) / 255);  // red from cyan
      }
    }
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  return true;
}

}  // namespace

TDecodedImage DecodeJpeg(const uint8_t* data, std::size_t size, const std::string& name,
                         std::size_t maxBytes) {
  auto job = std::make_unique<JpegJob>();
  job->name = name;
  job->maxBytes = maxBytes;
  jpeg_decompress_struct cinfo{};
  if (!DecodeInto(job.get(), &cinfo, data, size)) {
    if (job->error.rfind("Cannot read image", 0) == 0) throw EFlashError(job->error);
    FailImage(name, job->error);
  }
  return std::move(job->image);
}
