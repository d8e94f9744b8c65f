// An output file that appears only when complete: written under a temporary
// name beside its final one and renamed by Commit(). Dropped unfinished, it
// leaves nothing behind.
#pragma once

#include <cstdio>
#include <string>

namespace flight_host {

class OutputFile {
 public:
  // Opens the temporary file; throws FlightError naming `path` if the
  // folder cannot be written.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_; }
  // Closes the file and renames it into place. Throws FlightError if the
  // data did not all reach the disk.
  void Commit();
  // Closes the stream but keeps the temporary file for a tool to fill.
  void CloseForTool();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool committed_ = false;
};

}  // namespace flight_host
