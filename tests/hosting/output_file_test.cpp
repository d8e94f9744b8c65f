// Output files: each commit replaces the last run's file, on every
// platform, and the data and the new name are on the disk when Commit
// returns.
#include "host/hosting/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#if !defined(_WIN32)
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

#if !defined(_WIN32)
// Every sync while a test watches: what was synced, and whether the
// watched file existed then.
struct Sync {
  std::string path;
  bool watched_existed;
};
std::vector<Sync>* g_syncs = nullptr;
fs::path g_watched;
#endif

}  // namespace

#if !defined(_WIN32)
// The program's own fsync comes before the C library's.
extern "C" int fsync(int fd) {
  using Real = int (*)(int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fsync"));
  if (g_syncs != nullptr) {
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    g_syncs->push_back(
        {n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "",
         fs::exists(g_watched)});
  }
  return real(fd);
}
#endif

namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  OutputFileTest()
      : dir_(fs::temp_directory_path() /
             ("zelvar-output-file-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(dir_);
  }
  ~OutputFileTest() override { fs::remove_all(dir_); }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  fs::path dir_;
};

TEST_F(OutputFileTest, EachCommitReplacesTheLastRunsFile) {
  const fs::path report = dir_ / "report.json";
  std::ofstream(report) << "a user's old report";
  for (const std::string text : {"first run\n", "second run\n"}) {
    hosting::OutputFile file(report.string());
    std::fputs(text.c_str(), file.stream());
    file.Commit();
    EXPECT_EQ(Read(report), text);
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"report.json"});
}

#if !defined(_WIN32)
TEST_F(OutputFileTest, DataThenNameReachTheDiskBeforeCommitReturns) {
  // Written through the stream, or by a tool into the temporary file.
  for (const bool by_tool : {false, true}) {
    const fs::path path = dir_ / (by_tool ? "flight.png" : "flight.csv");
    std::vector<Sync> syncs;
    g_watched = path;
    g_syncs = &syncs;
    hosting::OutputFile file(path.string());
    const std::string temporary = fs::canonical(file.temporary_path());
    if (by_tool) {
      file.CloseForTool();
      std::ofstream(temporary) << "drawn";
    } else {
      std::fputs("rows", file.stream());
      file.Close();
      // Closed means on the disk, before any commit.
      ASSERT_EQ(syncs.size(), 1u);
      EXPECT_EQ(syncs[0].path, temporary);
    }
    file.Commit();
    g_syncs = nullptr;
    // The file's data first; then its folder, which holds the new name.
    ASSERT_EQ(syncs.size(), 2u) << by_tool;
    EXPECT_EQ(syncs[0].path, temporary) << by_tool;
    EXPECT_FALSE(syncs[0].watched_existed) << by_tool;
    EXPECT_EQ(syncs[1].path, fs::canonical(dir_).string()) << by_tool;
    EXPECT_TRUE(syncs[1].watched_existed) << by_tool;
  }
}
#endif

}  // namespace
