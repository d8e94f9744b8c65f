// vessel-validator: checks a vessel module binary against the host
// contract. Each check runs in a process of its own; the seed is printed
// first, and --seed replays a run.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>

#include "validator/checks.h"
#include "validator/report.h"

namespace {

std::string SelfPath() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n);
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "";
#endif
}

// This program with the options of this run, asked to run one check: how a
// check gets a process of its own where there is no fork.
std::vector<std::string> ChildCommand(const validator::Options& o,
                                      const std::string& check) {
  std::vector<std::string> command = {
      o.self_path,     o.module_path,
      "--run-check",   check,
      "--seed",        std::to_string(o.seed),
      "--sound-dir",   o.sound_dir,
      "--cycles",      std::to_string(o.cycles),
      "--soak-steps",  std::to_string(o.soak_steps),
      "--command-keys"};
  for (DWORD key : o.command_keys) command.push_back(std::to_string(key));
  command.push_back("--bounded-animations");
  for (unsigned a : o.bounded_animations) command.push_back(std::to_string(a));
  return command;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace validator;
  CLI::App app{
      "Checks a vessel module binary against the host contract: its exports, "
      "load and unload cycles, call orders, hostile host values, keys, a "
      "seeded soak, determinism, the sound library and its log, and the "
      "hot path. Exits non-zero if any check fails."};
  // Paths may begin with a slash, also on Windows.
  app.allow_windows_style_options(false);
  Options o;
  o.sound_dir = VALIDATOR_SOUND_DIR;
  std::string module, json;
  std::vector<std::string> only;
  std::uint64_t seed = 0, digest_seed = 0, soak_chunk = 0;
  std::vector<unsigned> command_keys, bounded;
  app.add_option("module", module, "the vessel module to check")->required();
  CLI::Option* seed_given =
      app.add_option("--seed", seed, "seed of a run to replay");
  app.add_option("--json", json, "also write the report as JSON to this file");
  app.add_option("--check", only, "run only these checks (by id)");
  app.add_option("--sound-dir", o.sound_dir,
                 "folder of the stand-in sound library and its variants")
      ->capture_default_str();
  app.add_option("--cycles", o.cycles, "load and unload cycles")
      ->capture_default_str();
  app.add_option("--soak-steps", o.soak_steps, "steps of the seeded soak")
      ->capture_default_str();
  app.add_option("--timeout", o.timeout_s, "seconds each check may take")
      ->capture_default_str();
  app.add_option("--command-keys", command_keys,
                 "key codes the module consumes (default 0x0B 0x22 0x24)");
  app.add_option(
      "--bounded-animations", bounded,
      "animations whose states are positions in 0..1 (default 1 16)");
  CLI::Option* soak_chunk_given =
      app.add_option("--soak-chunk", soak_chunk,
                     "replay one soak chunk by the seed a failure printed");
  // For the determinism check: a recorded session in a fresh process.
  CLI::Option* digest_given =
      app.add_option("--digest-session", digest_seed)->group("");
  std::string run_check, result_file;
  app.add_option("--run-check", run_check)->group("");
  app.add_option("--result-file", result_file)->group("");
  CLI11_PARSE(app, argc, argv);

  if (!std::filesystem::exists(module)) {
    std::fprintf(stderr, "vessel-validator: %s: no such file\n",
                 module.c_str());
    return 2;
  }
  o.module_path = std::filesystem::absolute(module).string();
  o.self_path = SelfPath();
  if (!command_keys.empty())
    o.command_keys.assign(command_keys.begin(), command_keys.end());
  if (!bounded.empty()) o.bounded_animations = bounded;
  for (const std::string& id : only) {
    bool known = false;
    for (const Check& c : AllChecks()) known = known || id == c.id;
    if (!known) {
      std::fprintf(stderr, "vessel-validator: --check: no check named '%s'\n",
                   id.c_str());
      return 2;
    }
  }

  try {
    if (*digest_given) {
      ScratchFolder scratch;
      std::printf("%s\n", Hex(RecordedSession(o, digest_seed)).c_str());
      return 0;
    }
    if (*soak_chunk_given) {
      ScratchFolder scratch;
      RunSoakChunk(o, soak_chunk, o.soak_chunk_steps);
      std::printf("soak chunk %llu: pass\n",
                  static_cast<unsigned long long>(soak_chunk));
      return 0;
    }
  } catch (const CheckFailure& failure) {
    std::printf("fail: %s\n", failure.detail.c_str());
    return 1;
  } catch (const std::exception& error) {
    std::printf("fail: %s\n", error.what());
    return 1;
  }

  o.seed = *seed_given ? seed : std::random_device{}();
  if (!run_check.empty()) {
    for (const Check& check : AllChecks()) {
      if (run_check == check.id) {
        return RunAsChild([&] { return check.run(o); }, result_file);
      }
    }
    return 2;
  }
  std::printf("vessel-validator %s\nseed %llu (replay with --seed %llu)\n",
              o.module_path.c_str(), static_cast<unsigned long long>(o.seed),
              static_cast<unsigned long long>(o.seed));
  std::fflush(stdout);
  std::vector<CheckRecord> records;
  int failed = 0;
  for (const Check& check : AllChecks()) {
    if (!only.empty() &&
        std::find(only.begin(), only.end(), check.id) == only.end()) {
      continue;
    }
    const auto start = std::chrono::steady_clock::now();
    CheckRecord record{check.id, check.title,
                       RunIsolated([&] { return check.run(o); },
                                   ChildCommand(o, check.id), o.timeout_s),
                       0.0};
    record.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    failed += record.result.status != Status::kPass;
    std::printf("  %-5s  %-24s %s  (%.1f s)\n",
                StatusName(record.result.status), check.title,
                record.result.figure.c_str(), record.seconds);
    if (!record.result.detail.empty()) {
      std::printf("         %s\n", record.result.detail.c_str());
    }
    std::fflush(stdout);
    records.push_back(std::move(record));
  }
  std::printf("%zu checks: %zu passed, %d failed\n", records.size(),
              records.size() - static_cast<std::size_t>(failed), failed);
  if (!json.empty() && !WriteJsonReport(json, o.module_path, o.seed, records)) {
    std::fprintf(stderr, "vessel-validator: %s: cannot write the report\n",
                 json.c_str());
    return 2;
  }
  return failed == 0 ? 0 : 1;
}
