/*
 * Loads shared libraries by path and binds their exported functions. VesselModule resolves
 * ovcInit, ovcExit and GetModuleVersion, refuses a library lacking any of them, and creates and
 * destroys vessel objects through them. SoundLibrary opens the sound library and, when it exports
 * a call count and a call description, reports the calls made since its last report. Failures
 * become a FlightError naming the file, and each class closes its handle in its destructor.
 */
#include "flight_host/module_library.h"

#include <filesystem>

#include "platform/shared_library.h"

namespace flight_host {
namespace {

// Checking existence first gives a plain "no such" message; a file that exists but will not load
// gets the loader's own reason instead.
void* Open(const std::string& path, const char* what) {
  if (!std::filesystem::exists(path)) {
    throw FlightError(path + ": no such " + what);
  }
  std::string reason;
  void* handle = platform::OpenLibrary(path, &reason);
  if (handle == nullptr) {
    throw FlightError(path + ": cannot load the " + what + ": " + reason);
  }
  return handle;
}

}  // namespace

VesselModule::VesselModule(const std::string& path) : path_(path) {
  handle_ = Open(path, "vessel module");
  init_ = reinterpret_cast<VESSEL* (*)(OBJHANDLE, int)>(
      platform::LibrarySymbol(handle_, "ovcInit"));
  exit_ = reinterpret_cast<void (*)(VESSEL*)>(
      platform::LibrarySymbol(handle_, "ovcExit"));
  version_ = reinterpret_cast<int (*)()>(
      platform::LibrarySymbol(handle_, "GetModuleVersion"));
  // Only the first missing symbol is named, checked in the order ovcInit, ovcExit,
  // GetModuleVersion.
  const char* missing = init_ == nullptr      ? "ovcInit"
                        : exit_ == nullptr    ? "ovcExit"
                        : version_ == nullptr ? "GetModuleVersion"
                                              : nullptr;
  if (missing != nullptr) {
    // A throwing constructor runs no destructor, so the handle is closed here before the throw.
    platform::CloseLibrary(handle_);
    throw FlightError(path + ": not a vessel module: it does not export '" +
                      missing + "'");
  }
}

VesselModule::~VesselModule() { platform::CloseLibrary(handle_); }

VESSEL2* VesselModule::Create(OBJHANDLE vessel, int flight_model) const {
  VESSEL* created = init_(vessel, flight_model);
  if (created == nullptr) {
    throw FlightError(path_ + ": ovcInit created no vessel");
  }
  // The host's view of every vessel object is its VESSEL2 interface.
  return static_cast<VESSEL2*>(created);
}

void VesselModule::Destroy(VESSEL2* vessel) const { exit_(vessel); }

SoundLibrary::SoundLibrary(const std::string& path) {
  handle_ = Open(path, "sound library");
  count_ = reinterpret_cast<int (*)()>(
      platform::LibrarySymbol(handle_, "SoundStandInCallCount"));
  describe_ = reinterpret_cast<int (*)(int, char*, int)>(
      platform::LibrarySymbol(handle_, "SoundStandInDescribeCall"));
  // seen_ starts at the count at load time, so NewCalls reports only later calls. Without the
  // count function, NewCalls always returns an empty list.
  if (count_ != nullptr) seen_ = count_();
}

SoundLibrary::~SoundLibrary() { platform::CloseLibrary(handle_); }

std::vector<std::string> SoundLibrary::NewCalls() {
  std::vector<std::string> calls;
  if (count_ == nullptr || describe_ == nullptr) return calls;
  const int count = count_();
  // Each index from seen_ up to the current count is described once, and seen_ moves past it. With
  // seen_ at 3 and a count of 5, calls 3 and 4 are returned and the next call starts at 5.
  for (; seen_ < count; ++seen_) {
    char line[320];
    describe_(seen_, line, sizeof line);
    calls.emplace_back(line[0] != '\0' ? line : "(a call beyond the record)");
  }
  return calls;
}

}  // namespace flight_host
