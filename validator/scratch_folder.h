// Folders of the checks' own in the temporary folder.
#pragma once

#include <string>

namespace validator {

// Makes a new, empty folder in the temporary folder and returns its path.
// Throws CheckFailure if it cannot.
std::string MakeScratchDirectory();

// A fresh folder for the check's files (a module writes its sound log into
// the current folder), made current for the check's life and removed after
// it. A check that crashes cannot remove it: the process that ran the
// check removes the temporary folder it gave the check (see RunIsolated).
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

}  // namespace validator
