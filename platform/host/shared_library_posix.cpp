/*
 * Implements the shared-library calls on the POSIX dynamic loader, binding every symbol at open
 * and keeping each library's symbols local.
 */
#include <dlfcn.h>

#include "platform/host/shared_library.h"

namespace platform {

void* OpenLibrary(const std::string& path, std::string* error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr && error != nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : "unknown reason";
  }
  return library;
}

void* LibrarySymbol(void* library, const char* name) {
  return library != nullptr ? dlsym(library, name) : nullptr;
}

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool IsLibraryLoaded(const std::string& path) {
  // A no-load open finds only an object already resident, yet it counts as a reference, so it is
  // closed at once.
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (still == nullptr) return false;
  dlclose(still);
  return true;
}

}  // namespace platform
