// libjpeg's error handling as the whole program sets it up, once: nothing is
// ever printed; a fatal error jumps back to the setjmp of the caller with its
// text kept; damaged data is taken as the caller says; a progressive file
// that repeats its scans without end is stopped.
//
//   TJpegErrors errors;
//   cinfo.err = SetUpJpegErrors(errors, TJpegDamage::Fail);
//   if (setjmp(errors.Jump)) { ...destroy cinfo, report errors.Message... }
//   jpeg_create_decompress(&cinfo);
//   WatchJpegScans(&cinfo, errors);
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>

// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
// (after jpeglib.h)

// What a warning of damaged data (libjpeg goes on, painting grey or garbage
// where the data is wrong) does.
enum class TJpegDamage {
  Ignore,            // nothing: the picture is taken as libjpeg decodes it
  FailOnTruncation,  // data that ends before the end-of-image marker fails
  Fail,              // every warning of corrupt data fails
};

struct TJpegErrors {
  jpeg_error_mgr Pub;  // first: libjpeg hands it back as cinfo->err
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  TJpegDamage Damage;
  jpeg_progress_mgr Progress;
};

// Sets errors up (no output, fatal errors jump to errors.Jump, damage as
// asked) and returns the manager for cinfo.err, before jpeg_create_*. The
// message of a truncated file is IMAGE_TRUNCATED.
jpeg_error_mgr* SetUpJpegErrors(TJpegErrors& errors, TJpegDamage damage);
// Stops a decompressor after MAX_JPEG_SCANS scans ("more than 500 scans");
// after jpeg_create_decompress, which clears the progress monitor.
void WatchJpegScans(j_decompress_ptr cinfo, TJpegErrors& errors);
// Ends the work with the given message: jumps back to errors.Jump.
[[noreturn]] void FailJpeg(j_common_ptr cinfo, const char* message);
