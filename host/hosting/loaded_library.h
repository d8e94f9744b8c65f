// A shared library loaded by path for the life of the object, as a host
// loads modules: every symbol bound at once.
#pragma once

#include <string>

namespace hosting {

class LoadedLibrary {
 public:
  // Throws LoadError naming `path`: "no such <what>" when there is no file,
  // "it is a folder, not a <what>" (or a pipe, a device, a socket) when it
  // is not a file, "cannot load the <what>: <reason>" when the loader
  // refuses it.
  LoadedLibrary(const std::string& path, const char* what);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  const std::string& path() const { return path_; }
  void* handle() const { return handle_; }
  // The address of an exported symbol, or null.
  void* Symbol(const char* name) const;
  template <typename Signature>
  Signature* Function(const char* name) const {
    return reinterpret_cast<Signature*>(Symbol(name));
  }
  // Closes the library now; true when it has left the process.
  bool Unload();

 private:
  std::string path_;
  void* handle_ = nullptr;
};

}  // namespace hosting
