// The HTTP server library (GNU libmicrohttpd), loaded when serving starts.
// The program is not linked with it: the library brings GnuTLS with it,
// whose loading would slow every start of the program, also the many that
// never serve anything.
#pragma once

#include <microhttpd.h>

// The library's functions the player's server calls, resolved by name.
struct HttpLibrary {
  decltype(&MHD_start_daemon) StartDaemon = nullptr;
  decltype(&MHD_stop_daemon) StopDaemon = nullptr;
  decltype(&MHD_create_response_from_buffer) ResponseFromBuffer = nullptr;
  decltype(&MHD_create_response_from_fd_at_offset64) ResponseFromFile = nullptr;
  decltype(&MHD_add_response_header) AddHeader = nullptr;
  decltype(&MHD_queue_response) QueueResponse = nullptr;
  decltype(&MHD_destroy_response) DestroyResponse = nullptr;
  decltype(&MHD_get_connection_values) ConnectionValues = nullptr;
  decltype(&MHD_get_connection_info) ConnectionInfo = nullptr;
};

// The soname loaded.
inline constexpr const char* kHttpLibraryName = "libmicrohttpd.so.12";

// Loads the library on first use and keeps it until the program ends.
// Throws EFlashError saying what is missing and how to get it when it
// cannot be loaded or lacks a function.
const HttpLibrary& Http();
