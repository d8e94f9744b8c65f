/*
 * Writes each output under its path plus ".part" and renames it onto the final path only in
 * Commit. The destructor deletes the temporary file unless a commit succeeded. After CloseForTool
 * another program may fill the temporary file, and Commit then only renames it.
 */
#include "flight_host/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "flight_host/module_library.h"

namespace flight_host {

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".part") {
  std::error_code error;
  const std::filesystem::path parent =
      std::filesystem::path(path_).parent_path();
  // An error creating the folder is kept in `error` and not checked; a folder that cannot be made
  // shows up as fopen's failure below.
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  stream_ = std::fopen(temporary_.c_str(), "wb");
  if (stream_ == nullptr) {
    throw FlightError(path_ + ": cannot write: " + std::strerror(errno));
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  // committed_ turns true only after a successful rename, so any throw before that leaves the
  // temporary file to be deleted here.
  if (!committed_) std::remove(temporary_.c_str());
}

void OutputFile::CloseForTool() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}

void OutputFile::Commit() {
  if (stream_ != nullptr) {
    // ferror is read before fclose releases the stream. fclose also flushes buffered data, so a
    // full disk may first show at the close.
    const bool failed = std::ferror(stream_) != 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (failed || !closed) {
      throw FlightError(path_ + ": writing failed: " + std::strerror(errno));
    }
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw FlightError(path_ +
                      ": cannot move into place: " + std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace flight_host
