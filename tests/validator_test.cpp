// The validator itself: both deliverables pass every check, and each
// deliberately faulty module is caught by the check meant for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "sound_standin/standin_path.h"

// Runs `args` (the program first) and returns its exit code, with what it
// printed in `output`.
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
int RunProgram(const std::vector<std::string>& args, std::string& output) {
  // No command interpreter: the arguments go as they are, quoted.
  std::vector<std::string> quoted;
  for (const std::string& a : args) quoted.push_back("\"" + a + "\"");
  std::vector<const char*> argv;
  for (const std::string& q : quoted) argv.push_back(q.c_str());
  argv.push_back(nullptr);
  const std::string capture =
      (std::filesystem::temp_directory_path() /
       ("validator-output-" + std::to_string(std::random_device{}())))
          .string();
  std::fflush(nullptr);
  const int file =
      _open(capture.c_str(), _O_CREAT | _O_WRONLY | _O_TRUNC, 0600);
  const int saved_out = _dup(1), saved_err = _dup(2);
  _dup2(file, 1);
  _dup2(file, 2);
  const intptr_t code = _spawnv(_P_WAIT, args[0].c_str(), argv.data());
  _dup2(saved_out, 1);
  _dup2(saved_err, 2);
  _close(file);
  std::ifstream in(capture, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  output = text.str();
  std::filesystem::remove(capture);
  return static_cast<int>(code);
}
#else
#include <sys/wait.h>
int RunProgram(const std::vector<std::string>& args, std::string& output) {
  std::string command;
  for (const std::string& a : args) command += "'" + a + "' ";
  FILE* out = popen((command + "2>&1").c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) {
    output.append(buffer, n);
  }
  const int status = pclose(out);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

namespace {

struct ValidatorRun {
  int exit_code = -1;
  std::string output;
  std::map<std::string, std::string> status;  // check id -> status
};

ValidatorRun Validate(const std::string& module,
                      const std::vector<std::string>& extra = {}) {
  const std::string json =
      (std::filesystem::temp_directory_path() /
       ("validator-" + std::to_string(std::random_device{}()) + "-" +
        std::filesystem::path(module).stem().string() + ".json"))
          .string();
  std::vector<std::string> args = {VALIDATOR, module,   "--seed",
                                   "7",       "--json", json};
  args.insert(args.end(), extra.begin(), extra.end());
  ValidatorRun run;
  run.exit_code = RunProgram(args, run.output);
  std::ifstream in(json);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();  // Windows cannot remove an open file
  const std::string report = text.str();
  const std::regex record(
      "\"id\": \"([a-z-]+)\", \"title\": \"[^\"]*\", "
      "\"status\": \"([a-z]+)\"");
  for (auto it = std::sregex_iterator(report.begin(), report.end(), record);
       it != std::sregex_iterator(); ++it) {
    run.status[(*it)[1]] = (*it)[2];
  }
  std::filesystem::remove(json);
  return run;
}

TEST(ValidatorTest, BothDeliverablesPassEveryCheck) {
  for (const char* deliverable : {"Zelvar", "Zelvar1024"}) {
    const ValidatorRun run = Validate(std::string(ZELVAR_MODULE_DIR) + "/" +
                                      deliverable + kModuleExtension);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(run.status.size(), 10u) << run.output;
    for (const auto& [id, status] : run.status) {
      EXPECT_EQ(status, "pass") << deliverable << " " << id;
    }
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("seed 7 (replay with --seed 7)"));
  }
}

TEST(ValidatorTest, EachFaultIsCaughtByItsCheck) {
  const std::map<std::string, std::string> caught_by = {
      {"Faulty_LEAKS", "cycles"},
      {"Faulty_ALLOCATES_IN_STEP", "hygiene"},
      {"Faulty_POSITION_OUT_OF_RANGE", "hostile"},
      {"Faulty_MISSING_EXPORT", "load"},
      {"Faulty_SHARED_STATE", "call-orders"},
  };
  for (const auto& [fixture, check] : caught_by) {
    ValidatorRun run = Validate(
        std::string(TEST_FIXTURE_DIR) + "/" + fixture + kModuleExtension,
        {"--soak-steps", "20000"});
    EXPECT_EQ(run.exit_code, 1) << fixture << "\n" << run.output;
    EXPECT_EQ(run.status[check], "fail") << fixture << "\n" << run.output;
  }
}

TEST(ValidatorTest, RefusesWhatItCannotCheck) {
  EXPECT_EQ(Validate("/no/such/module.so").exit_code, 2);
  const ValidatorRun unknown =
      Validate(std::string(ZELVAR_MODULE_DIR) + "/Zelvar" + kModuleExtension,
               {"--check", "colours"});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_THAT(unknown.output, ::testing::HasSubstr("no check named 'colours'"));
}

}  // namespace
