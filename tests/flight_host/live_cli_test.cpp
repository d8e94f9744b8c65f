// flight-host --live as a user runs it, and as a page or a machine can
// push it: inputs that end and restart in one write, a process at its
// limit of open files, signals while a module is stuck or gnuplot draws.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/flight_host/live_test_client.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using live_test::json;
using live_test::MaskedTextFrame;
using live_test::Page;

// flight-host --live in a process group of its own, run by the shell so
// that `limits` (ulimit) and `environment` apply to it alone.
class LiveHost {
 public:
  LiveHost(const fs::path& dir, const std::string& arguments,
           const std::string& limits = "",
           const std::string& environment = "") {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    const std::string command =
        "cd '" + dir.string() + "' && " + limits +
        (limits.empty() ? "" : "; ") + "exec " +
        (environment.empty() ? "" : "env " + environment + " ") +
        "'" FLIGHT_HOST "' --live --port 0 " + arguments + " 2> errors.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
    posix_spawn(&pid_, "/bin/sh", &actions, &attributes,
                const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(out[1]);
    out_ = out[0];
    errors_ = dir / "errors.txt";
    // The address it prints: "live flight: open http://... in a browser".
    const std::string prefix = "open ";
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
      const std::size_t at = line.find(prefix);
      if (at != std::string::npos) {
        url_ =
            line.substr(at + prefix.size(), line.find(' ', at + prefix.size()) -
                                                at - prefix.size());
        break;
      }
    }
  }
  ~LiveHost() {
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
  }

  const std::string& url() const { return url_; }
  unsigned short port() const { return live_test::PortOf(url_); }
  pid_t pid() const { return pid_; }

  // The exit code, 128 + the signal if one ended it, or -1 if it was still
  // running after `patience` (it is then killed).
  int Wait(std::chrono::seconds patience = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = 0;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }

  // What it printed: the rest of its output, then its errors.
  std::string Output() {
    std::string text;
    for (std::string line = ReadLine(); !line.empty(); line = ReadLine()) {
      text += line;
    }
    std::ifstream errors(errors_);
    std::stringstream rest;
    rest << errors.rdbuf();
    return text + rest.str();
  }

 private:
  // A line with its newline, or empty at the end or after kPatience.
  std::string ReadLine() {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + live_test::kPatience;
    char c = 0;
    while (c != '\n' && std::chrono::steady_clock::now() < until) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, 100) <= 0) continue;
      if (read(out_, &c, 1) != 1) break;
      line += c;
    }
    return line;
  }

  pid_t pid_ = 0;
  int out_ = -1;
  fs::path errors_;
  std::string url_;
};

class LiveCli : public ::testing::Test {
 protected:
  LiveCli() {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("zelvar-live-cli-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  ~LiveCli() override { fs::remove_all(dir_); }

  std::vector<std::string> Files(const fs::path& folder) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The pilot's page, once the flight has sent it a state.
  static void Board(Page& pilot) {
    ASSERT_EQ(pilot.Open(), 101);
    ASSERT_EQ((*pilot.Next("role"))["role"], "pilot");
    ASSERT_TRUE(pilot.Next("state").has_value());
  }

  fs::path dir_;
};

TEST_F(LiveCli, AnEndIsNeverLostToARestartInTheSameWrite) {
  const struct {
    const char* name;
    std::vector<const char*> messages;
    bool restarted;
  } cases[] = {
      {"end, then restart",
       {R"({"type":"end"})", R"({"type":"restart"})"},
       false},
      {"restart, then end",
       {R"({"type":"restart"})", R"({"type":"end"})"},
       true},
  };
  for (const auto& c : cases) {
    LiveHost host(dir_, "--no-plot --out out/");
    ASSERT_FALSE(host.url().empty()) << host.Output();
    Page pilot(host.port());
    Board(pilot);
    std::string frames;
    for (const char* message : c.messages) frames += MaskedTextFrame(message);
    pilot.SendRaw(frames);
    EXPECT_EQ(host.Wait(), 0) << c.name;
    const std::string output = host.Output();
    EXPECT_EQ(output.find("restarted") != std::string::npos, c.restarted)
        << c.name << "\n"
        << output;
    EXPECT_EQ(Files(dir_ / "out"),
              (std::vector<std::string>{"flight.csv", "flight.html"}))
        << c.name;
    fs::remove_all(dir_ / "out");
  }
}

TEST_F(LiveCli, AtItsLimitOfOpenFilesTheFlightFliesOnAndEndsWithItsOutputs) {
  LiveHost host(dir_, "--out out/", "ulimit -n 64");
  ASSERT_FALSE(host.url().empty()) << host.Output();
  Page pilot(host.port());
  Board(pilot);
  // Far more connections than the process may open files, held open.
  live_test::net::io_context io;
  std::vector<live_test::tcp::socket> crowd;
  for (int i = 0; i < 150; ++i) {
    crowd.emplace_back(io).connect(live_test::tcp::endpoint(
        live_test::net::ip::make_address("127.0.0.1"), host.port()));
  }
  // States still come, and End flight writes every output.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(pilot.Next("state").has_value());
  pilot.Send(R"({"type":"end"})");
  const std::optional<json> ended = pilot.Next("ended");
  ASSERT_TRUE(ended.has_value()) << host.Output();
  EXPECT_EQ(host.Wait(), 0) << host.Output();
  EXPECT_EQ(
      Files(dir_ / "out"),
      (std::vector<std::string>{"flight.csv", "flight.html", "flight.png"}))
      << host.Output();
}

TEST_F(LiveCli, ASecondSignalStopsAStuckFlightAtOnceLeavingNothingHalfWritten) {
  std::ofstream(dir_ / "stuck.toml")
      << "[[vessel]]\nmodule = \"" TEST_FIXTURE_DIR "/StuckVessel.so\"\n";
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    LiveHost host(dir_, "stuck.toml --out out/");
    ASSERT_FALSE(host.url().empty()) << host.Output();
    Page pilot(host.port());
    Board(pilot);
    // The flight runs into the module's loop; the telemetry is open.
    ASSERT_TRUE(live_test::Eventually([&] {
      for (const std::string& name : Files(dir_ / "out")) {
        if (name.find(".part") != std::string::npos) return true;
      }
      return false;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(host.pid(), signal);  // End flight: it cannot end
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(host.pid(), signal);
    EXPECT_EQ(host.Wait(std::chrono::seconds(10)), 128 + signal) << signal;
    EXPECT_EQ(Files(dir_ / "out"), std::vector<std::string>{}) << signal;
    fs::remove_all(dir_ / "out");
  }
}

TEST_F(LiveCli, TheTerminalClosingEndsTheFlightAsEndFlightDoes) {
  LiveHost host(dir_, "--no-plot --out out/");
  ASSERT_FALSE(host.url().empty()) << host.Output();
  Page pilot(host.port());
  Board(pilot);
  kill(host.pid(), SIGHUP);
  EXPECT_TRUE(pilot.Next("ended").has_value());
  EXPECT_EQ(host.Wait(), 0) << host.Output();
  EXPECT_EQ(Files(dir_ / "out"),
            (std::vector<std::string>{"flight.csv", "flight.html"}));
}

// The first gnuplot on PATH.
std::string Gnuplot() {
  std::stringstream path(std::getenv("PATH"));
  for (std::string folder; std::getline(path, folder, ':');) {
    const fs::path candidate = fs::path(folder) / "gnuplot";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "gnuplot";
}

TEST_F(LiveCli, ACtrlCWhileEndFlightDrawsThePlotLosesNothing) {
  // A gnuplot that says it has started, then takes its time.
  fs::create_directories(dir_ / "bin");
  const fs::path started = dir_ / "gnuplot-started";
  {
    std::ofstream script(dir_ / "bin" / "gnuplot");
    script << "#!/bin/sh\ntouch '" << started.string() << "'\nsleep 2\nexec '"
           << Gnuplot() << "' \"$@\"\n";
  }
  fs::permissions(dir_ / "bin" / "gnuplot", fs::perms::owner_all);
  LiveHost host(
      dir_, "--out out/", "",
      "PATH='" + (dir_ / "bin").string() + ":" + std::getenv("PATH") + "'");
  ASSERT_FALSE(host.url().empty()) << host.Output();
  Page pilot(host.port());
  Board(pilot);
  pilot.Send(R"({"type":"end"})");
  ASSERT_TRUE(live_test::Eventually([&] { return fs::exists(started); }));
  // Ctrl-C in the terminal: to the whole foreground process group.
  kill(-host.pid(), SIGINT);
  EXPECT_EQ(host.Wait(), 0) << host.Output();
  EXPECT_EQ(
      Files(dir_ / "out"),
      (std::vector<std::string>{"flight.csv", "flight.html", "flight.png"}))
      << host.Output();
}

}  // namespace
