/*
 * Sends libjpeg's fatal errors, warnings and progress calls into one TJpegErrors: a failure writes
 * its text into Message and longjmps to Jump, which the caller must have set with setjmp first.
 * Warnings pass or fail according to Damage, and no output is printed.
 */
#include "platform/JpegErrors.h"

#include <jerror.h>

#include <cstring>

#include "platform/ImageDecoders.h"
#include "platform/Limits.h"

namespace {

// This cast works only because Pub is the first member of TJpegErrors and cinfo->err points at it.
TJpegErrors& ErrorsOf(j_common_ptr cinfo) {
  return *reinterpret_cast<TJpegErrors*>(cinfo->err);
}

void OnError(j_common_ptr cinfo) {
  TJpegErrors& errors = ErrorsOf(cinfo);
  (*cinfo->err->format_message)(cinfo, errors.Message);
  std::longjmp(errors.Jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  // Only warnings (level -1) matter; trace messages are dropped.
  if (level >= 0) return;
  TJpegErrors& errors = ErrorsOf(cinfo);
  const bool truncated = cinfo->err->msg_code == JWRN_JPEG_EOF;
  // Under FailOnTruncation or Fail, a truncated file fails with IMAGE_TRUNCATED. Under Fail, any
  // other warning fails with libjpeg's own text.
  if (truncated && errors.Damage != TJpegDamage::Ignore) FailJpeg(cinfo, IMAGE_TRUNCATED);
  if (errors.Damage == TJpegDamage::Fail) OnError(cinfo);
}

void OnOutput(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
  // Only a decompressor has input_scan_number, so progress calls from a compressor are ignored.
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MAX_JPEG_SCANS) {
    char text[64];
    std::snprintf(text, sizeof text, "more than %d scans", MAX_JPEG_SCANS);
    FailJpeg(cinfo, text);
  }
}

}  // namespace

jpeg_error_mgr* SetUpJpegErrors(TJpegErrors& errors, TJpegDamage damage) {
  jpeg_std_error(&errors.Pub);
  errors.Pub.error_exit = OnError;
  errors.Pub.emit_message = OnMessage;
  errors.Pub.output_message = OnOutput;
  errors.Message[0] = '\0';
  errors.Damage = damage;
  std::memset(&errors.Progress, 0, sizeof errors.Progress);
  return &errors.Pub;
}

void WatchJpegScans(j_decompress_ptr cinfo, TJpegErrors& errors) {
  errors.Progress.progress_monitor = OnProgress;
  cinfo->progress = &errors.Progress;
}

void FailJpeg(j_common_ptr cinfo, const char* message) {
  TJpegErrors& errors = ErrorsOf(cinfo);
  std::snprintf(errors.Message, sizeof errors.Message, "%s", message);
  std::longjmp(errors.Jump, 1);
}
