// Where a build of the stand-in sound library lies. Hosts find the library
// by the module name "OrbiterSound.dll": on POSIX each variant carries that
// as its shared-object name, so variants sit side by side as
// <variant>.so; on Windows the file itself must be called so, and each
// variant has a folder of its own.
#pragma once

#include <string>

inline std::string SoundStandInPath(const std::string& folder,
                                    const std::string& variant) {
#if defined(_WIN32)
  return folder + "/" + variant + "/OrbiterSound.dll";
#else
  return folder + "/" + variant + ".so";
#endif
}

// The file extension of a module on this platform.
#if defined(_WIN32)
constexpr const char* kModuleExtension = ".dll";
#else
constexpr const char* kModuleExtension = ".so";
#endif
