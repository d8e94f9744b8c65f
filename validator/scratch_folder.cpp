/*
 * Makes randomly named temporary folders and, through ScratchFolder, keeps one current for an
 * object's lifetime.
 */
#include "validator/scratch_folder.h"

#include <filesystem>
#include <random>

#include "validator/check_failure.h"

namespace validator {

namespace fs = std::filesystem;

std::string MakeScratchDirectory() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path path = fs::temp_directory_path() /
                          ("vessel-validator-" + std::to_string(random()));
    std::error_code error;
    // create_directory fails on a name already taken, so a clash just tries another random name,
    // up to 100 times.
    if (fs::create_directory(path, error)) return path.string();
  }
  throw CheckFailure{"cannot make a scratch folder in " +
                     fs::temp_directory_path().string()};
}

ScratchFolder::ScratchFolder()
    : path_(MakeScratchDirectory()), previous_(fs::current_path().string()) {
  fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The old folder is restored before removal, so the scratch folder is not current while deleted;
  // errors are dropped so the destructor cannot throw.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

}  // namespace validator
