/*
 * Opens the HTTP server library at run time and fills a table of its function pointers by symbol
 * name. Http does the loading once, under std::call_once, and keeps the table, the outcome and the
 * failure text in function statics; each later call returns the same table or throws again with
 * the same text. The library's handle is never closed.
 */
#include "app/player/HttpLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>
#include <type_traits>

#include "platform/Streams.h"

namespace {

// Resolves every function; sets problem and returns false when one lacks.
bool LoadHttpLibrary(HttpLibrary& library, std::string& problem) {
  // Kept loaded until the program ends: its thread may still be winding
  // down when the last server object is gone.
  void* handle = dlopen(kHttpLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    problem = why ? why : "it is not installed";
    return false;
  }
  bool complete = true;
  auto resolve = [&](auto& function, const char* name) {
    // Casts dlsym's pointer to the member's own function pointer type, taken from the reference
    // the lambda was given.
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    if (!function && complete) {
      // Only the first missing name goes into problem; every name is still looked up.
      problem = std::string("it lacks ") + name + " (too old a version?)";
      complete = false;
    }
  };
  resolve(library.StartDaemon, "MHD_start_daemon");
  resolve(library.StopDaemon, "MHD_stop_daemon");
  resolve(library.ResponseFromBuffer, "MHD_create_response_from_buffer");
  resolve(library.ResponseFromFile, "MHD_create_response_from_fd_at_offset64");
  resolve(library.AddHeader, "MHD_add_response_header");
  resolve(library.QueueResponse, "MHD_queue_response");
  resolve(library.DestroyResponse, "MHD_destroy_response");
  resolve(library.ConnectionValues, "MHD_get_connection_values");
  resolve(library.ConnectionInfo, "MHD_get_connection_info");
  return complete;
}

}  // namespace

const HttpLibrary& Http() {
  static std::once_flag once;
  static HttpLibrary library;
  static bool loaded = false;
  static std::string problem;
  // Callers racing on the first use wait until the one load has finished.
  std::call_once(once, [] { loaded = LoadHttpLibrary(library, problem); });
  if (!loaded)
    throw EFlashError(std::string("The web server library (") + kHttpLibraryName +
                      ") cannot be loaded: " + problem + "; run scripts/install-deps");
  return library;
}
