// An output file that appears only when complete: written under a temporary
// name of its own beside its final one and renamed by Commit(), over any
// file of that name. Dropped unfinished, it leaves nothing behind.
#pragma once

#include <cstdio>
#include <string>

namespace hosting {

class OutputFile {
 public:
  // Creates the temporary file, exclusively, under a name no other file or
  // link has ("<dir>/.<name>.<random>.part"), making the folder if need be.
  // Throws OutputError naming `path` if the folder cannot be written.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::FILE* stream() { return stream_; }
  const std::string& path() const { return path_; }
  const std::string& temporary_path() const { return temporary_; }
  // Closes the file once its data is on the disk (synced); throws
  // OutputError if the data did not all reach it. The file stays under its
  // temporary name until Commit().
  void Close();
  // Closes the file if open (syncing what a tool wrote into it), renames it
  // into place and syncs the folder, so that after a crash the name holds
  // either the old file or the whole new one.
  void Commit();
  // Closes the stream but keeps the temporary file for a tool to fill.
  void CloseForTool();

 private:
  std::string path_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
  bool synced_ = false;  // the temporary file's data is on the disk
  bool committed_ = false;
  int slot_ = -1;  // where a signal handler finds the temporary name
};

// Removes every temporary output file not yet committed. For a signal
// handler or an exit handler: it only calls what such handlers may.
void RemoveUncommittedOutputs();

}  // namespace hosting
