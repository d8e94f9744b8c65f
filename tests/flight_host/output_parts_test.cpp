// The parts the flight host's outputs are made of: files that appear only
// when complete and never under a name they did not create, sample clocks
// that count, and text from a scenario that stays text wherever it goes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "flight_host/outputs/plot.h"
#include "flight_host/outputs/sample_clock.h"
#include "flight_host/outputs/terminal_text.h"
#include "host/hosting/library_file.h"
#include "host/hosting/output_file.h"

namespace flight_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class OutputFolder : public ::testing::Test {
 protected:
  OutputFolder() {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("zelvar-outputs-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~OutputFolder() override { fs::remove_all(dir_); }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

TEST_F(OutputFolder, TwoWritersOfOneNameEachWriteTheirOwnFile) {
  const std::string path = (dir_ / "flight.csv").string();
  hosting::OutputFile first(path), second(path);
  EXPECT_NE(first.temporary_path(), second.temporary_path());
  std::fputs("first\n", first.stream());
  std::fputs("second\n", second.stream());
  first.Commit();
  EXPECT_EQ(Read(path), "first\n");
  second.Commit();
  EXPECT_EQ(Read(path), "second\n");
  EXPECT_EQ(Files(), std::vector<std::string>{"flight.csv"});
}

TEST_F(OutputFolder, LinksInTheFolderAreNeverFollowed) {
  // A link where the final file goes, and one for every name a fixed
  // temporary naming would have used.
  std::ofstream(dir_ / "precious") << "keep me";
  fs::create_symlink(dir_ / "precious", dir_ / "flight.csv");
  fs::create_symlink(dir_ / "precious", dir_ / "flight.csv.part");
  {
    hosting::OutputFile file((dir_ / "flight.csv").string());
    std::fputs("telemetry\n", file.stream());
    file.Commit();
  }
  EXPECT_EQ(Read(dir_ / "precious"), "keep me");
  EXPECT_FALSE(fs::is_symlink(dir_ / "flight.csv"));
  EXPECT_EQ(Read(dir_ / "flight.csv"), "telemetry\n");
}

TEST_F(OutputFolder, UnfinishedFilesLeaveNothingAndTheOldFileStays) {
  std::ofstream(dir_ / "flight.csv") << "last flight";
  {
    hosting::OutputFile dropped((dir_ / "flight.csv").string());
    std::fputs("half a flight", dropped.stream());
  }
  {
    hosting::OutputFile interrupted((dir_ / "flight.csv").string());
    std::fputs("half a flight", interrupted.stream());
    hosting::RemoveUncommittedOutputs();  // what a signal handler does
    EXPECT_EQ(Files(), std::vector<std::string>{"flight.csv"});
  }
  EXPECT_EQ(Read(dir_ / "flight.csv"), "last flight");
}

TEST(SampleClockTest, EachSampleTimeOnceWhateverTheFrames) {
  struct Case {
    const char* name;
    double rate_hz, frame_s;
    long frames;
    long expected;
  };
  const Case cases[] = {
      // Every frame of 40 minutes at 60 Hz: a sum of steps drifts a
      // rounding error below the sample times.
      {"60 Hz frames, 60 Hz rows", 60.0, 1.0 / 60.0, 60 * 2400, 60 * 2400 + 1},
      {"60 Hz frames, 10 Hz rows", 10.0, 1.0 / 60.0, 60 * 600, 10 * 600 + 1},
      // Frames ten times the period: one row each, no backlog after.
      {"frames of 1 s, 10 Hz rows", 10.0, 1.0, 100, 101},
  };
  for (const Case& c : cases) {
    SampleClock clock(c.rate_hz);
    long taken = 0;
    // As the flight counts time: frames times the step.
    for (long i = 0; i <= c.frames; ++i) {
      taken += clock.Due(static_cast<double>(i) * c.frame_s);
    }
    EXPECT_EQ(taken, c.expected) << c.name;
  }
  // Back at a short frame after long ones, rows come at the rate again.
  SampleClock clock(10.0);
  long taken = 0;
  for (int i = 0; i < 100; ++i) taken += clock.Due(i * 1.0);
  for (int i = 0; i < 600; ++i) taken += clock.Due(100.0 + i / 60.0);
  EXPECT_EQ(taken, 100 + 100);
}

TEST(TextPassageTest, NoCharacterEndsAGnuplotString) {
  // gnuplot ends a command at a line break and a single-quoted string only
  // at a lone quote; everything else in such a string is literal.
  for (int c = 0; c < 256; ++c) {
    const std::string text = std::string("a") + static_cast<char>(c) + "b";
    const std::string quoted = GnuplotString(text);
    ASSERT_EQ(quoted.front(), '\'');
    ASSERT_EQ(quoted.back(), '\'');
    const std::string inside = quoted.substr(1, quoted.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      const auto byte = static_cast<unsigned char>(inside[i]);
      ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << "character " << c;
      if (inside[i] == '\'') {
        ASSERT_TRUE(i + 1 < inside.size() && inside[i + 1] == '\'')
            << "character " << c;
        ++i;
      }
    }
  }
}

TEST(TextPassageTest, TerminalTextShowsControlCharacters) {
  EXPECT_EQ(VisibleText("Zelvar"), "Zelvar");
  EXPECT_EQ(VisibleText("red\none"), "red\\x0aone");
  EXPECT_EQ(VisibleText("\x1b[2J"), "\\x1b[2J");
  EXPECT_EQ(VisibleText("bell\x07"), "bell\\x07");
  EXPECT_EQ(VisibleText("\xc2\x9b"
                        "31m"),
            "\\u009b31m");  // C1 CSI
  EXPECT_EQ(VisibleText("Želvar ©"), "Želvar ©");
}

TEST_F(OutputFolder, LibraryFilesAreCheckedBeforeTheLoaderMapsThem) {
  const std::string module = ZELVAR_MODULE_DIR "/Zelvar.so";
  EXPECT_EQ(hosting::LibraryFileProblem(module), "");
  std::ifstream in(module, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // Cut anywhere from the header to the last byte.
  for (std::size_t size : {std::size_t{3}, std::size_t{40}, std::size_t{4096},
                           bytes.size() / 2, bytes.size() - 1}) {
    const fs::path cut = dir_ / ("cut-" + std::to_string(size) + ".so");
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, size);
    EXPECT_THAT(hosting::LibraryFileProblem(cut.string()),
                ::testing::AnyOf(HasSubstr("truncated"),
                                 HasSubstr("not a shared library")))
        << size;
  }
  std::ofstream(dir_ / "text.so") << "just text";
  EXPECT_THAT(hosting::LibraryFileProblem((dir_ / "text.so").string()),
              HasSubstr("not a shared library"));
  EXPECT_THAT(hosting::LibraryFileProblem((dir_ / "missing.so").string()),
              HasSubstr("cannot be read"));
}

// The plot of a flight the ground ended says where and when, as drawn: the
// picture is read back from gnuplot's SVG.
TEST_F(OutputFolder, APlotMarksTheCrashOnTheTimeAxesAndTheMap) {
  const fs::path csv = dir_ / "dive.csv";
  {
    std::ofstream rows(csv);
    rows << "t_s,altitude_m,airspeed_mps,heading_deg,bank_deg,thrust_max_n,"
            "thrust_level,east_m,north_m\n";
    for (int i = 0; i <= 25; ++i) {
      rows << 0.5 * i << "," << 300 - 12 * i << ",90,90,0,1000,1," << 45 * i
           << ",0\n";
    }
  }
  CrashReport crash;
  crash.t_s = 12.5;
  crash.position = Vector3d(1125.0, 0.0, 0.0);
  const auto draw = [&](const std::string& name,
                        std::optional<CrashReport> ended) {
    PlotRequest request;
    request.csv_path = csv.string();
    request.image_path = (dir_ / name).string();
    request.title = "dive";
    request.crash = ended;
    PlotFlight(request)->Commit();
    std::ifstream svg(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(svg), {});
  };
  const std::string crashed = draw("crashed.svg", crash);
  EXPECT_THAT(crashed, HasSubstr(">crashed 12.5 s<"));
  EXPECT_THAT(crashed, HasSubstr(">crash<"));
  EXPECT_THAT(draw("landed.svg", std::nullopt),
              ::testing::Not(HasSubstr("crash")));
}

}  // namespace
}  // namespace flight_host
