// Loading shared libraries by path, as a host loads modules: the dynamic
// loader on POSIX, LoadLibrary on Windows.
#pragma once

#include <string>

namespace platform {

// Loads the library at `path` with every symbol bound now. Returns null and
// sets `error` (if given) to the loader's reason when it cannot.
void* OpenLibrary(const std::string& path, std::string* error = nullptr);
// The address of `name` among the library's exports, or null.
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
// True while the library at `path` is loaded in this process.
bool IsLibraryLoaded(const std::string& path);

}  // namespace platform
