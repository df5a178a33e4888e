// AddressSanitizer settings of the decoder fuzz targets (ASAN_OPTIONS in the
// environment still take precedence). Every input allocates and frees a few
// pictures or sample buffers of some kilobytes. The default 256 MiB of
// freed memory held back from reuse made each input's blocks fresh pages,
// and filling every new block with a marker byte cost as much again: with
// them most of an input's time went to page faults and memset. 8 MiB still
// holds back all an input frees, and many inputs after it, so a use after
// free is still caught; the marker bytes never were a check.
#pragma once

extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=8:max_malloc_fill_size=0";
}
