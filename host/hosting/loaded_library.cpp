/*
 * Loads a library only after checking that the path exists, is a plain file and passes
 * LibraryFileProblem, so a damaged file is refused with a message before the platform loader maps
 * it. The handle then serves symbol lookups until Unload or the destructor closes it.
 */
#include "host/hosting/loaded_library.h"

#include <filesystem>

#include "host/hosting/library_file.h"
#include "host/hosting/load_error.h"
#include "platform/host/shared_library.h"

namespace hosting {

LoadedLibrary::LoadedLibrary(const std::string& path, const char* what)
    : path_(path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    throw LoadError(path + ": no such " + what);
  }
  const std::string kind = NonFileKind(path);
  if (!kind.empty()) {
    throw LoadError(path + ": it is " + kind + ", not a " + what);
  }
  const std::string problem = LibraryFileProblem(path);
  if (!problem.empty()) {
    throw LoadError(path + ": cannot load the " + what + ": " + problem);
  }
  std::string reason;
  handle_ = platform::OpenLibrary(path, &reason);
  if (handle_ == nullptr) {
    throw LoadError(path + ": cannot load the " + what + ": " + reason);
  }
}

// The result of Unload is dropped here.
LoadedLibrary::~LoadedLibrary() { Unload(); }

void* LoadedLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? platform::LibrarySymbol(handle_, name) : nullptr;
}

// Closes at most once, so a later call returns true at once. After closing, it returns true only
// when the platform no longer reports the path as loaded.
bool LoadedLibrary::Unload() {
  if (handle_ == nullptr) return true;
  platform::CloseLibrary(handle_);
  handle_ = nullptr;
  return !platform::IsLibraryLoaded(path_);
}

}  // namespace hosting
