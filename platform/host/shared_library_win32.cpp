/*
 * Implements the shared-library calls with LoadLibraryA, GetProcAddress and FreeLibrary; a failed
 * open turns the thread's last error into text for the caller.
 */
#include <windows.h>

#include "platform/host/shared_library.h"

namespace platform {

void* OpenLibrary(const std::string& path, std::string* error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr && error != nullptr) {
    // Read once: FormatMessageA may set the thread's last error itself.
    const DWORD code = GetLastError();
    // The buffer starts empty so that a failed FormatMessageA leaves it empty, and the numeric
    // code is reported instead.
    char reason[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reason, sizeof reason, nullptr);
    *error = reason[0] != '\0' ? reason : "error " + std::to_string(code);
    // System messages end in CR LF; trimming both characters keeps the reason on one line.
    while (!error->empty() &&
           (error->back() == '\n' || error->back() == '\r')) {
      error->pop_back();
    }
  }
  return reinterpret_cast<void*>(library);
}

void* LibrarySymbol(void* library, const char* name) {
  if (library == nullptr) return nullptr;
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(library), name));
}

void CloseLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

bool IsLibraryLoaded(const std::string& path) {
  return GetModuleHandleA(path.c_str()) != nullptr;
}

}  // namespace platform
