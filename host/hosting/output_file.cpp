#include "host/hosting/output_file.h"

#include <fcntl.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "host/hosting/output_error.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hosting {
namespace {

// The temporary files now open, where a signal handler can find them: fixed
// slots of plain characters, claimed and released atomically.
constexpr std::size_t kSlots = 256;
constexpr std::size_t kPathBytes = 4096;
std::array<std::atomic<bool>, kSlots> g_used{};
std::array<std::array<char, kPathBytes>, kSlots> g_paths{};
std::array<std::atomic<bool>, kSlots> g_ready{};

int Claim(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (std::size_t i = 0; i < kSlots; ++i) {
    bool expected = false;
    if (g_used[i].compare_exchange_strong(expected, true)) {
      std::memcpy(g_paths[i].data(), path.c_str(), path.size() + 1);
      g_ready[i] = true;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Release(int slot) {
  if (slot < 0) return;
  g_ready[slot] = false;
  g_used[slot] = false;
}

int OpenExclusive(const std::string& path) {
#ifdef _WIN32
  return _open(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0644);
#else
  // O_EXCL fails on any existing name, a link included: nothing is followed.
  return open(path.c_str(),
              O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
#endif
}

// A file system that cannot sync a file or folder says so; the data is
// then as safe as that file system makes it.
bool SyncUnsupported(int error) {
#ifdef _WIN32
  return error == EINVAL;
#else
  return error == EINVAL || error == ENOTSUP || error == ENOSYS;
#endif
}

// 0, or the error of writing the descriptor's data through to the disk.
int SyncDescriptor(int fd) {
#ifdef _WIN32
  const int synced = _commit(fd);
#else
  const int synced = fsync(fd);
#endif
  return synced == 0 || SyncUnsupported(errno) ? 0 : errno;
}

// Syncs the file a tool wrote under `path`; 0 or the error.
int SyncFile(const std::string& path) {
#ifdef _WIN32
  const int fd = _open(path.c_str(), _O_RDWR | _O_BINARY);
#else
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
#endif
  if (fd < 0) return errno;
  const int error = SyncDescriptor(fd);
#ifdef _WIN32
  _close(fd);
#else
  close(fd);
#endif
  return error;
}

// Puts `from` in place of `to`, replacing any file there; "" or the reason.
std::string Rename(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // The C runtime's rename refuses an existing target. Written through:
  // the move is on the disk when this returns.
  if (MoveFileExA(from.c_str(), to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return "";
  }
  return std::system_category().message(static_cast<int>(GetLastError()));
#else
  return std::rename(from.c_str(), to.c_str()) == 0 ? "" : std::strerror(errno);
#endif
}

// Syncs the folder holding `path`, so that a rename in it is on the disk;
// 0 or the error.
int SyncFolderOf(const std::string& path) {
#ifdef _WIN32
  (void)path;  // the rename was written through
  return 0;
#else
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = SyncDescriptor(fd);
  close(fd);
  return error;
#endif
}

std::string RandomSuffix(std::mt19937_64& random) {
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (int i = 0; i < 10; ++i) suffix += kChars[random() % 36];
  return suffix;
}

}  // namespace

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path final_path(path_);
  const fs::path parent = final_path.parent_path();
  if (!parent.empty()) fs::create_directories(parent, error);
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary_ = (parent / ("." + final_path.filename().string() + "." +
                            RandomSuffix(random) + ".part"))
                     .string();
    fd = OpenExclusive(temporary_);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const std::string reason = std::strerror(errno);
    temporary_.clear();
    throw OutputError(path_ + ": cannot write: " + reason);
  }
  slot_ = Claim(temporary_);
#ifdef _WIN32
  stream_ = _fdopen(fd, "wb");
#else
  stream_ = fdopen(fd, "wb");
#endif
  if (stream_ == nullptr) {
    const std::string reason = std::strerror(errno);
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    std::remove(temporary_.c_str());
    Release(slot_);
    throw OutputError(path_ + ": cannot write: " + reason);
  }
}

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
  Release(slot_);
}

void OutputFile::CloseForTool() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}

void OutputFile::Close() {
  if (stream_ == nullptr) return;
  int error = std::ferror(stream_) != 0 ? errno : 0;
  if (error == 0 && std::fflush(stream_) != 0) error = errno;
#ifdef _WIN32
  if (error == 0) error = SyncDescriptor(_fileno(stream_));
#else
  if (error == 0) error = SyncDescriptor(fileno(stream_));
#endif
  if (std::fclose(stream_) != 0 && error == 0) error = errno;
  stream_ = nullptr;
  synced_ = error == 0;
  if (error != 0) {
    throw OutputError(path_ + ": writing failed: " + std::strerror(error));
  }
}

void OutputFile::Commit() {
  Close();
  if (!synced_) {
    if (const int error = SyncFile(temporary_); error != 0) {
      throw OutputError(path_ + ": writing failed: " + std::strerror(error));
    }
    synced_ = true;
  }
  if (const std::string problem = Rename(temporary_, path_); !problem.empty()) {
    throw OutputError(path_ + ": cannot move into place: " + problem);
  }
  committed_ = true;
  Release(slot_);
  slot_ = -1;
  if (const int error = SyncFolderOf(path_); error != 0) {
    throw OutputError(path_ +
                      ": in place, but its folder could not be synced: " +
                      std::strerror(error));
  }
}

void RemoveUncommittedOutputs() {
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (g_used[i] && g_ready[i]) {
#ifdef _WIN32
      _unlink(g_paths[i].data());
#else
      unlink(g_paths[i].data());
#endif
    }
  }
}

}  // namespace hosting
