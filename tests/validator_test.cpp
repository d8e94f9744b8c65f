// The validator itself: both deliverables pass every check, and each
// deliberately faulty module is caught by the check meant for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace {

struct ValidatorRun {
  int exit_code = -1;
  std::string output;
  std::map<std::string, std::string> status;  // check id -> status
};

ValidatorRun Validate(const std::string& module,
                      const std::string& extra = "") {
  const std::string json =
      std::filesystem::temp_directory_path() /
      ("validator-" + std::to_string(getpid()) + "-" +
       std::filesystem::path(module).stem().string() + ".json");
  const std::string command = std::string(VALIDATOR) + " '" + module +
                              "' --seed 7 --json '" + json + "' " + extra +
                              " 2>&1";
  ValidatorRun run;
  FILE* out = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) {
    run.output.append(buffer, n);
  }
  const int status = pclose(out);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(json);
  std::ostringstream text;
  text << in.rdbuf();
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
  for (const char* deliverable : {"Zelvar.so", "Zelvar1024.so"}) {
    const ValidatorRun run =
        Validate(std::string(ZELVAR_MODULE_DIR) + "/" + deliverable);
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
    ValidatorRun run =
        Validate(std::string(TEST_FIXTURE_DIR) + "/" + fixture + ".so",
                 "--soak-steps 20000");
    EXPECT_EQ(run.exit_code, 1) << fixture << "\n" << run.output;
    EXPECT_EQ(run.status[check], "fail") << fixture << "\n" << run.output;
  }
}

TEST(ValidatorTest, RefusesWhatItCannotCheck) {
  EXPECT_EQ(Validate("/no/such/module.so").exit_code, 2);
  const ValidatorRun unknown = Validate(
      std::string(ZELVAR_MODULE_DIR) + "/Zelvar.so", "--check colours");
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_THAT(unknown.output, ::testing::HasSubstr("no check named 'colours'"));
}

}  // namespace
