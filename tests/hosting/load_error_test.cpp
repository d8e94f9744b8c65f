// Libraries a host cannot load: every error names the path and says what
// it is, and nothing that is not a file is read.
#include "host/hosting/load_error.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "host/hosting/exported_symbols.h"
#include "host/hosting/library_file.h"
#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

template <typename Load>
std::string LoadError(Load load) {
  try {
    load();
  } catch (const hosting::LoadError& error) {
    return error.what();
  }
  return "(loaded)";
}

TEST(LoadErrorTest, APathThatIsNotAFileIsNamedAndSaidWhatItIs) {
  const fs::path dir =
      fs::temp_directory_path() /
      ("zelvar-load-errors-" + std::to_string(std::random_device{}()));
  const std::string folder = (dir / "Zelvar.so").string();
  fs::create_directories(folder);
  struct Case {
    std::string path, says;
  };
  std::vector<Case> cases = {
      {folder, "it is a folder, not a vessel module"},
      {(dir / "Missing.so").string(), "no such vessel module"},
  };
#if !defined(_WIN32)
  // Reading a pipe would wait for a writer that never comes.
  const std::string pipe = (dir / "Pipe.so").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  cases.push_back({pipe, "it is a pipe, not a vessel module"});
  cases.push_back({"/dev/null", "it is a device, not a vessel module"});
#endif
  for (const Case& c : cases) {
    EXPECT_EQ(LoadError([&] { hosting::VesselModule module(c.path); }),
              c.path + ": " + c.says);
  }
  EXPECT_EQ(LoadError([&] { hosting::SoundLibrary library(folder); }),
            folder + ": it is a folder, not a sound library");
  EXPECT_EQ(LoadError([&] { hosting::ExportedSymbols(folder); }),
            folder + ": it is a folder, not a file");
  EXPECT_EQ(hosting::LibraryFileProblem(folder), "it is a folder, not a file");
  fs::remove_all(dir);
}

}  // namespace
