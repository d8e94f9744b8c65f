// The validator itself: both deliverables pass every check, and each
// deliberately faulty module is caught by the check meant for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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
// Starts the program directly rather than through a command interpreter. Both standard output and
// standard error are pointed at one temporary file, which is read back afterwards.
int RunProgram(const std::vector<std::string>& args, std::string& output,
               const std::string& /*temporary_folder*/ = "") {
  // No command interpreter: the arguments go as they are, quoted.
  std::vector<std::string> quoted;
  // _spawnv joins the arguments into one command line, so each is quoted to keep a path with
  // spaces as one argument.
  for (const std::string& a : args) quoted.push_back("\"" + a + "\"");
  std::vector<const char*> argv;
  for (const std::string& q : quoted) argv.push_back(q.c_str());
  argv.push_back(nullptr);
  const std::string capture =
      (std::filesystem::temp_directory_path() /
       ("validator-output-" + std::to_string(std::random_device{}())))
          .string();
  // Flushes this process's buffers before the descriptors are redirected, so nothing the test
  // already printed lands in the capture file.
  std::fflush(nullptr);
  const int file =
      _open(capture.c_str(), _O_CREAT | _O_WRONLY | _O_TRUNC, 0600);
  // The original descriptors are saved so they can be restored once _P_WAIT has waited for the
  // child to finish.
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
  // The console's line ends: the checks below read lines, not bytes.
  output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
  std::filesystem::remove(capture);
  return static_cast<int>(code);
}
#else
#include <dirent.h>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>
// `temporary_folder`, if given, is the program's TMPDIR.
int RunProgram(const std::vector<std::string>& args, std::string& output,
               const std::string& temporary_folder = "") {
  std::string command;
  // TMPDIR is set only for this one command, through the shell.
  if (!temporary_folder.empty()) command = "TMPDIR='" + temporary_folder + "' ";
  // Single quotes make the shell pass each argument as one word.
  for (const std::string& a : args) command += "'" + a + "' ";
  // 2>&1 merges standard error into the pipe, so `output` holds both streams.
  FILE* out = popen((command + "2>&1").c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) {
    output.append(buffer, n);
  }
  const int status = pclose(out);
  // A program ended by a signal has no exit code, and this returns -1 for it.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

namespace {

namespace fs = std::filesystem;

const std::string kZelvar =
    std::string(ZELVAR_MODULE_DIR) + "/Zelvar" + kModuleExtension;

std::string Fixture(const std::string& name) {
  return std::string(TEST_FIXTURE_DIR) + "/" + name + kModuleExtension;
}

struct ValidatorRun {
  int exit_code = -1;
  std::string output;
  std::string report;                         // the JSON report
  std::map<std::string, std::string> status;  // check id -> status
};

// Runs the validator on `module` with seed 7 and a JSON report, and
// `temporary_folder` (if given) as its TMPDIR.
ValidatorRun Validate(const std::string& module,
                      const std::vector<std::string>& extra = {},
                      const std::string& temporary_folder = "") {
  // A fresh name per run, built from a random number and the module's stem, so runs do not read
  // each other's report.
  const std::string json =
      (fs::temp_directory_path() /
       ("validator-" + std::to_string(std::random_device{}()) + "-" +
        fs::path(module).stem().string() + ".json"))
          .string();
  std::vector<std::string> args = {VALIDATOR, module,   "--seed",
                                   "7",       "--json", json};
  args.insert(args.end(), extra.begin(), extra.end());
  ValidatorRun run;
  run.exit_code = RunProgram(args, run.output, temporary_folder);
  std::ifstream in(json, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  in.close();  // Windows cannot remove an open file
  run.report = text.str();
  // Pulls each check's id and status from the report. A run that wrote no report leaves `status`
  // empty, and the exit-code-2 test relies on that.
  const std::regex record(
      "\"id\": \"([a-z-]+)\", \"title\": \"[^\"]*\", "
      "\"status\": \"([a-z]+)\"");
  for (auto it =
           std::sregex_iterator(run.report.begin(), run.report.end(), record);
       it != std::sregex_iterator(); ++it) {
    // If an id appears twice, the status seen last is kept.
    run.status[(*it)[1]] = (*it)[2];
  }
  fs::remove(json);
  return run;
}

TEST(ValidatorTest, BothDeliverablesPassEveryCheck) {
  for (const char* deliverable : {"Zelvar", "Zelvar1024"}) {
    ValidatorRun run = Validate(std::string(ZELVAR_MODULE_DIR) + "/" +
                                deliverable + kModuleExtension);
    EXPECT_EQ(run.exit_code, 0) << run.output;
    // Ten checks in the report, and every one must pass.
    EXPECT_EQ(run.status.size(), 10u) << run.output;
    for (const auto& [id, status] : run.status) {
      EXPECT_EQ(status, "pass") << deliverable << " " << id;
    }
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("seed 7 (replay with --seed 7)"));
    // As the module returns it, as the flight host prints it.
    EXPECT_THAT(run.output, ::testing::HasSubstr("version 20060425"));
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("10 checks: 10 passed, 0 failed\n"));
  }
}

TEST(ValidatorTest, EachFaultIsCaughtByItsCheck) {
  struct Case {
    std::string fixture, check;
    std::vector<std::string> options;
    std::string says;  // in the failure's message
  };
  const std::vector<Case> cases = {
      {"LEAKS", "cycles", {}, "allocated in every cycle and never freed"},
      {"MALLOC_LEAKS",
       "cycles",
       {},
       "allocated in every cycle and never freed"},
      {"ALLOCATES_IN_STEP", "hygiene", {}, "the hot path allocates"},
      {"MALLOC_IN_STEP", "hygiene", {}, "20000 allocations in 20000 steps"},
      {"POSITION_OUT_OF_RANGE", "hostile", {}, "animation 1 was set to"},
      {"MISSING_EXPORT", "load", {}, "missing entry point: GetModuleVersion"},
      {"SHARED_STATE", "call-orders", {}, "changed what another vessel"},
      // Its line at load is not taken for a digest.
      {"PRINTS_AND_VARIES", "determinism", {}, "the same seed gave other"},
      // The sessions press the keys given for the run.
      {"VARIES_ON_OWN_KEY",
       "determinism",
       {"--command-keys", "0x0B", "0x22", "0x24", "0x25"},
       "the same seed gave other"},
  };
  for (const Case& c : cases) {
    // Every fixture runs with 20000 soak steps, the number the MALLOC_IN_STEP message quotes; a
    // case's own options are appended after them.
    std::vector<std::string> options = {"--soak-steps", "20000"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ValidatorRun run = Validate(Fixture("Faulty_" + c.fixture), options);
    // Exit code 1 means checks ran and at least one of them failed.
    EXPECT_EQ(run.exit_code, 1) << c.fixture << "\n" << run.output;
    EXPECT_EQ(run.status[c.check], "fail") << c.fixture << "\n" << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr(c.says)) << c.fixture;
  }
}

TEST(ValidatorTest, AModuleThatCannotBeUsedFailsOnceAndTheRestAreNotRun) {
  // A library that loads but lacks the vessel entry points fails the load check, just as the
  // fixture missing an export does.
  const std::string not_a_module =
      SoundStandInPath(SOUND_STANDIN_DIR, "OrbiterSound");
  for (const std::string& module :
       {not_a_module, Fixture("Faulty_MISSING_EXPORT")}) {
    ValidatorRun run = Validate(module);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.status["load"], "fail") << run.output;
    // The nine other checks are still listed, as skipped, so the report keeps all ten.
    EXPECT_EQ(run.status.size(), 10u) << run.output;
    for (const auto& [id, status] : run.status) {
      if (id != "load") {
        EXPECT_EQ(status, "skip") << id << "\n" << run.output;
      }
    }
    EXPECT_THAT(run.output, ::testing::HasSubstr("missing entry point"));
    EXPECT_THAT(run.output,
                ::testing::HasSubstr("10 checks: 0 passed, 1 failed, "
                                     "9 skipped\n"));
  }
}

TEST(ValidatorTest, ReportsInTheUsersTerms) {
  struct Case {
    std::vector<std::string> options;
    int exit_code;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"--check", "load"}, 0, "1 check: 1 passed, 0 failed\n"},
      // Another module's keys: the failure says how to give them.
      {{"--check", "keys", "--command-keys", "0x25"}, 1, "--command-keys"},
      {{"--check", "sound-log", "--sound-log-cap", "90"}, 1, "not 90"},
      {{"--check", "cycles", "--cycles", "4"},
       0,
       "allocated once and kept (the loader's and C runtime's own, not "
       "growth)"},
  };
  for (const Case& c : cases) {
    ValidatorRun run = Validate(kZelvar, c.options);
    // options[1] names the check in the failure text.
    EXPECT_EQ(run.exit_code, c.exit_code) << c.options[1] << "\n" << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr(c.says));
  }
}

TEST(ValidatorTest, RefusesWhatItCannotCheckWithExitCode2) {
  struct Case {
    std::string module;
    std::vector<std::string> options;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"/no/such/module.so", {}, "no such file"},
      {TEST_FIXTURE_DIR, {}, "it is a folder, not a vessel module"},
      {kZelvar, {"--check", "colours"}, "no check named 'colours'"},
      {kZelvar, {"--colours"}, "--colours"},
      {kZelvar, {"--timeout", "0"}, "from 1 to 604800"},
      {kZelvar, {"--cycles", "0"}, "from 2 to 1000000"},
      {kZelvar, {"--cycles", "-1"}, "from 2 to 1000000"},
      {kZelvar, {"--soak-steps", "-1"}, "from 1 to 1000000000"},
      {kZelvar, {"--seed", ""}, "from 0 to 18446744073709551615"},
      {kZelvar, {"--seed", "-3"}, "from 0 to 18446744073709551615"},
      {kZelvar, {"--command-keys", "256"}, "from 0 to 255"},
      {kZelvar, {"--sound-log-cap", "0"}, "from 1 to 100000"},
  };
  for (const Case& c : cases) {
    ValidatorRun run = Validate(c.module, c.options);
    // A failure is named by its first option, or by the module when there is no option.
    const std::string name = c.options.empty() ? c.module : c.options[0];
    EXPECT_EQ(run.exit_code, 2) << name << "\n" << run.output;
    EXPECT_THAT(run.output, ::testing::HasSubstr(c.says)) << name;
    // An empty map means no report with check records was read.
    EXPECT_TRUE(run.status.empty()) << name;
  }
}

// A new, empty folder of the test's own.
std::string FreshFolder(const std::string& name) {
  const fs::path path =
      fs::temp_directory_path() /
      ("validator-test-" + name + "-" + std::to_string(std::random_device{}()));
  fs::create_directories(path);
  return path.string();
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A run over the last run's report replaces it, through a temporary file
// of its own: a link planted at a fixed temporary name is never followed.
TEST(ValidatorTest, EachRunReplacesTheReport) {
  const fs::path folder = FreshFolder("report");
  const fs::path report = folder / "report.json";
  std::vector<std::string> expected_files = {"report.json"};
#if !defined(_WIN32)
  std::ofstream(folder / "precious") << "keep me";
  // On POSIX, a link to another file sits at the report's name plus ".part". Afterwards that file
  // must keep its text and the link must still exist.
  fs::create_symlink(folder / "precious", report.string() + ".part");
  expected_files = {"precious", "report.json", "report.json.part"};
#endif
  // Two runs with different seeds; each must leave a report that carries its own seed.
  for (const std::string seed : {"1", "2"}) {
    std::string output;
    EXPECT_EQ(RunProgram({VALIDATOR, kZelvar, "--check", "load", "--seed", seed,
                          "--json", report.string()},
                         output),
              0)
        << output;
    EXPECT_THAT(ReadFile(report),
                ::testing::HasSubstr("\"seed\": " + seed + ",\n"))
        << output;
  }
  // Only the report remains, plus the planted file and link on POSIX; no temporary file is left.
  EXPECT_EQ(FilesIn(folder), expected_files);
#if !defined(_WIN32)
  EXPECT_EQ(ReadFile(folder / "precious"), "keep me");
#endif
  fs::remove_all(folder);
}

// The module as the user named it; the report, for tools, has it whole.
TEST(ValidatorTest, NamesTheModuleAsGiven) {
  // A relative path, so the printed name can be compared with exactly what was passed.
  const std::string given = fs::relative(kZelvar, fs::current_path()).string();
  ValidatorRun run = Validate(given, {"--check", "load"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_THAT(run.output,
              ::testing::StartsWith("vessel-validator " + given + "\n"));
  std::string absolute = fs::absolute(given).string();
  // A second backslash is inserted before each one, and `at` then skips both; "C:\a" becomes
  // "C:\\a", as JSON escapes it.
  for (std::size_t at = 0; (at = absolute.find('\\', at)) != std::string::npos;
       at += 2) {
    absolute.insert(at, 1, '\\');  // as JSON writes it
  }
  EXPECT_THAT(run.report,
              ::testing::HasSubstr("\"module\": \"" + absolute + "\""));
}

#if !defined(_WIN32)

// Processes whose environment names `folder` as their TMPDIR, or a folder
// in it: the validator's checks and the processes they start.
std::vector<std::string> ProcessesIn(const std::string& folder) {
  std::vector<std::string> found;
  // Without /proc the list is empty.
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const std::string pid = entry->d_name;
    // Only entries made entirely of digits are process IDs.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // An environ this user cannot read yields empty text and matches nothing.
    std::ifstream in("/proc/" + pid + "/environ", std::ios::binary);
    std::ostringstream environment;
    environment << in.rdbuf();
    std::istringstream variables(environment.str());
    for (std::string v; std::getline(variables, v, '\0');) {
      // The prefix match also catches a TMPDIR that names a folder inside `folder`.
      if (v.rfind("TMPDIR=" + folder, 0) == 0) found.push_back(pid);
    }
  }
  closedir(proc);
  return found;
}

TEST(ValidatorTest, LeavesNoProcessOrFolderBehind) {
  struct Case {
    std::string fixture, status;
    std::string determinism;  // its sessions crash or hang in its child
  };
  const std::vector<Case> cases = {{"CRASHES_IN_STEP", "crash", "fail"},
                                   {"HANGS_IN_INIT", "hang", "hang"},
                                   {"HANGS_IN_STEP", "hang", "hang"}};
  for (const Case& c : cases) {
    const std::string folder = FreshFolder(c.fixture);
    // A two-second timeout cuts the hanging fixtures short. `folder` is the validator's TMPDIR, so
    // its processes and files can be found afterwards.
    ValidatorRun run =
        Validate(Fixture("Faulty_" + c.fixture),
                 {"--timeout", "2", "--check", "cycles", "--check", "soak",
                  "--check", "determinism", "--check", "sound-log"},
                 folder);
    EXPECT_EQ(run.exit_code, 1) << run.output;
    EXPECT_EQ(run.status["soak"], c.status) << c.fixture << "\n" << run.output;
    EXPECT_EQ(run.status["determinism"], c.determinism) << run.output;
    // No process with this TMPDIR is left: crashed and hung children were ended.
    EXPECT_THAT(ProcessesIn(folder), ::testing::IsEmpty()) << c.fixture;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
      left.push_back(entry.path().filename().string());
    }
    // The temporary folder is empty: every temporary file was removed.
    EXPECT_THAT(left, ::testing::IsEmpty()) << c.fixture;
    fs::remove_all(folder);
  }
}

// Takes `text` by value because iconv needs non-const input pointers.
bool IsUtf8(std::string text) {
  // Converting UTF-8 to UTF-8 fails on any invalid sequence. A valid text converts to itself, so
  // an output buffer of the input's size is enough.
  iconv_t check = iconv_open("UTF-8", "UTF-8");
  std::string converted(text.size(), '\0');
  char* in = text.data();
  char* out = converted.data();
  std::size_t in_left = text.size(), out_left = converted.size();
  const bool valid =
      iconv(check, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1);
  iconv_close(check);
  // Also requires that every input byte was consumed.
  return valid && in_left == 0;
}

TEST(ValidatorTest, TheReportIsValidJsonForAPathThatIsNotUtf8) {
  const std::string folder = FreshFolder("path");
  // A file name holding a byte that is not valid UTF-8, linked to the real module.
  const std::string module = folder + "/Zelvar-\xff" + kModuleExtension;
  fs::create_symlink(kZelvar, module);
  ValidatorRun run = Validate(module, {"--check", "load"});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_TRUE(IsUtf8(run.report)) << run.report;
  // The report stays valid UTF-8 and writes that byte as this escape.
  EXPECT_THAT(run.report, ::testing::HasSubstr("Zelvar-\\u00ff"));
  fs::remove_all(folder);
}
#endif

}  // namespace
