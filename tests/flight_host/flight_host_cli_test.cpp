// flight-host as a user runs it, careless or hostile: scenario text that
// tries to become a command, two runs into one place, a missing tool, an
// interrupt, a module that ends the process, a damaged module file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

// The process environment, passed unchanged to posix_spawn so the spawned host sees the same PATH
// and variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

struct HostRun {
  int exit_code;  // 128 + signal when killed
  std::string output;
};

class FlightHostCli : public ::testing::Test {
 protected:
  // A random folder name keeps parallel runs apart; the destructor removes the folder with
  // everything the host wrote into it.
  FlightHostCli() {
    std::random_device random;
    dir_ =
        fs::temp_directory_path() / ("zelvar-cli-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~FlightHostCli() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) {
    // Binary mode writes the text byte for byte, with no newline translation.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  // Runs flight-host in the test's folder; `environment` is put before it.
  HostRun Host(const std::string& arguments,
               const std::string& environment = "") {
    // The folder and the program are single-quoted for the shell, and `environment` is a variable
    // assignment that applies to this one command. Both output streams go to output.txt, which is
    // read and then removed so the next run starts without it.
    const std::string command = "cd '" + dir_.string() + "' && " + environment +
                                " '" FLIGHT_HOST "' " + arguments +
                                " > output.txt 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream in(dir_ / "output.txt");
    std::stringstream text;
    text << in.rdbuf();
    fs::remove(dir_ / "output.txt");
    // -1 when the shell itself did not end normally.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return {code, text.str()};
  }

  // Sorted so comparisons do not depend on directory order; without an error_code argument, a
  // missing folder throws.
  std::vector<std::string> Files(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // TOML texts: `title` and `vessel_name` are quoted strings, and
  // `animation` a quoted key naming animation 16 besides the gear.
  static std::string Scenario(const std::string& title,
                              const std::string& vessel_name,
                              double duration_s = 5.0,
                              const std::string& animation = "canopy") {
    // The values are pasted in verbatim, so callers pass the title and name already quoted;
    // std::to_string writes the 5.0 default as 5.000000.
    return "title = " + title +
           "\n[simulation]\nduration = " + std::to_string(duration_s) +
           "\n[[vessel]]\nname = " + vessel_name +
           "\nmodule = \"Zelvar\"\nanimations = { gear = 1, " + animation +
           " = 16 }\n";
  }

  fs::path dir_;
};

TEST_F(FlightHostCli, ScenarioTextNeverBecomesACommand) {
  // Each a TOML string that ends a gnuplot string or line, or a shell's.
  const std::string payloads[] = {
      R"("x\nsystem \"touch PWNED\"\n")",
      R"("x\rsystem \"touch PWNED\"\r")",
      R"("x'; system 'touch PWNED'; '")",
      R"("x' . system(\"touch PWNED\") . '")",
      R"("$(touch PWNED)`touch PWNED`")",
      R"("x\\\nsystem \"touch PWNED\"")",
      R"("\u001b[2Jforged progress line\u0007")",
  };
  // Each payload serves as title, vessel name and animation key at once. The run must still
  // succeed and draw flight.png, and no PWNED file may appear in either folder. The output may
  // carry neither an escape character nor a line starting with the forged text.
  for (const std::string& payload : payloads) {
    Write("evil.toml", Scenario(payload, payload, 5.0, payload));
    const HostRun run = Host("evil.toml --out out/");
    EXPECT_EQ(run.exit_code, 0) << payload << "\n" << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "PWNED")) << payload;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "PWNED")) << payload;
    EXPECT_TRUE(fs::exists(dir_ / "out" / "flight.png")) << payload;
    EXPECT_THAT(run.output, Not(HasSubstr("\x1b"))) << payload;
    EXPECT_THAT(run.output, Not(HasSubstr("\n forged"))) << payload;
    fs::remove_all(dir_ / "out");
  }
}

TEST_F(FlightHostCli, AFolderGivenAsTheOutputHoldsFlightFiles) {
  Write("short.toml", Scenario("\"short\"", "\"Zelvar\""));
  fs::create_directories(dir_ / "existing");
  // "results/" does not exist yet, and "existing" has no trailing slash; both must end up as a
  // folder holding exactly the three flight files.
  for (const std::string out : {"results/", "existing"}) {
    const HostRun run = Host("short.toml --out " + out);
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(
        Files(dir_ / out),
        (std::vector<std::string>{"flight.csv", "flight.html", "flight.png"}))
        << out;
  }
}

TEST_F(FlightHostCli, VesselNamesThatShareAFileNameAreRefused) {
  Write("twins.toml",
        "[[vessel]]\nname = \"red one\"\nmodule = \"Zelvar\"\n"
        "[[vessel]]\nname = \"red_one\"\nmodule = \"Zelvar\"\n");
  // The two names differ only by a space and an underscore. The run is refused with exit 2, naming
  // both, before any output folder is created.
  const HostRun run = Host("twins.toml --out out/");
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_THAT(run.output, HasSubstr("'red one' and 'red_one'"));
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

TEST_F(FlightHostCli, AFailedStepKeepsTheLastFlightsFilesAsTheyWere) {
  Write("short.toml", Scenario("\"short\"", "\"Zelvar\""));
  ASSERT_EQ(Host("short.toml --out out/").exit_code, 0);
  const auto before = fs::last_write_time(dir_ / "out" / "flight.csv");
  std::ifstream csv(dir_ / "out" / "flight.csv");
  const std::string old_csv(std::istreambuf_iterator<char>(csv), {});
  // No gnuplot to draw the plot.
  const HostRun run = Host("short.toml --out out/", "PATH=/nonexistent");
  // Exit 1 marks a run that failed partway, as against 2 for bad usage, and the message names the
  // missing tool.
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("gnuplot"));
  EXPECT_EQ(
      Files(dir_ / "out"),
      (std::vector<std::string>{"flight.csv", "flight.html", "flight.png"}));
  // An unchanged write time shows the failed run replaced none of the earlier files.
  EXPECT_EQ(fs::last_write_time(dir_ / "out" / "flight.csv"), before);
}

TEST_F(FlightHostCli, TwoHostsIntoOneOutputEachCommitAWholeFile) {
  Write("short.toml", Scenario("\"short\"", "\"Zelvar\"", 60.0));
  // Two hosts write the same output at once, without plots. Whichever commits last, flight.csv
  // must be one whole file: every row has as many commas as the header, and there are 60 × 10 + 1
  // = 601 rows for the 60-second scenario.
  std::thread other([&] { Host("short.toml --no-plot --out out/"); });
  const HostRun run = Host("short.toml --no-plot --out out/");
  other.join();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  std::ifstream csv(dir_ / "out" / "flight.csv");
  std::string header, row;
  std::getline(csv, header);
  const auto fields = [](const std::string& line) {
    return std::count(line.begin(), line.end(), ',');
  };
  long rows = 0;
  while (std::getline(csv, row)) {
    ASSERT_EQ(fields(row), fields(header)) << "row " << rows;
    ++rows;
  }
  EXPECT_EQ(rows, 60 * 10 + 1);
  EXPECT_EQ(Files(dir_ / "out"),
            (std::vector<std::string>{"flight.csv", "flight.html"}));
}

// The host is spawned directly, not through a shell, so the signal reaches it and the termination
// status is its own.
TEST_F(FlightHostCli, AnInterruptLeavesNothingHalfWritten) {
  // Ctrl-C, a kill, the terminal closed.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Write("long.toml",
          "[simulation]\nduration = 1e6\ntelemetry_rate = 1000\n"
          "frame_rate = 1000\n[[vessel]]\nmodule = \"Zelvar\"\n");
    const std::string out = (dir_ / "out").string() + "/";
    const std::string scenario = (dir_ / "long.toml").string();
    char* argv[] = {
        const_cast<char*>(FLIGHT_HOST), const_cast<char*>(scenario.c_str()),
        const_cast<char*>("--quiet"),   const_cast<char*>("--out"),
        const_cast<char*>(out.c_str()), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, FLIGHT_HOST, nullptr, nullptr, argv, environ),
              0);
    // Wait until the telemetry is being written.
    bool writing = false;
    // Polls every 10 ms, up to 2000 tries or about 20 s, for a .part file; the error_code form
    // keeps a folder that does not exist yet from throwing.
    for (int i = 0; i < 2000 && !writing; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::error_code error;
      for (const auto& entry : fs::directory_iterator(dir_ / "out", error)) {
        writing = writing || entry.path().extension() == ".part";
      }
    }
    EXPECT_TRUE(writing);
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    // The host must end by the very signal it got, not by a normal exit, and the output folder
    // must be empty: the .part file is gone and nothing was committed.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal;
    EXPECT_TRUE(Files(dir_ / "out").empty()) << signal;
  }
}

// ExitingVessel.so ends the process during the flight. The run must still finish with exit 1 and
// the message, and out must be absent or empty.
TEST_F(FlightHostCli, AModuleThatEndsTheProcessIsNoSuccess) {
  Write("exiting.toml",
        "[[vessel]]\nmodule = \"" TEST_FIXTURE_DIR "/ExitingVessel.so\"\n");
  const HostRun run = Host("exiting.toml --out out/");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("before the flight finished"));
  EXPECT_TRUE(!fs::exists(dir_ / "out") || Files(dir_ / "out").empty());
}

TEST_F(FlightHostCli, ADamagedModuleFileIsNamedNotFatal) {
  std::ifstream in(ZELVAR_MODULE_DIR "/Zelvar.so", std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  // The first third of the real module's bytes. Loading it must fail with a message naming the
  // file rather than crash, and the run exits 1.
  Write("Cut.so", bytes.substr(0, bytes.size() / 3));
  Write("cut.toml", "[[vessel]]\nmodule = \"./Cut.so\"\n");
  const HostRun run = Host("cut.toml --out out/");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_THAT(run.output, HasSubstr("Cut.so: cannot load the vessel module: "
                                    "truncated or damaged"));
}

TEST_F(FlightHostCli, BadOptionsExitWithTwo) {
  // An unknown option and a negative --trace-from are usage errors with exit 2; --help succeeds
  // and names the modules folder beside the program.
  EXPECT_EQ(Host("--no-such-option").exit_code, 2);
  EXPECT_EQ(Host("--trace-from -3").exit_code, 2);
  const HostRun help = Host("--help");
  EXPECT_EQ(help.exit_code, 0);
  // Found beside the program, wherever the build folder is copied.
  EXPECT_THAT(
      help.output,
      HasSubstr(fs::path(FLIGHT_HOST).parent_path().string() + "/modules"));
}

}  // namespace
