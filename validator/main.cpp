// vessel-validator: checks a vessel module binary against the host
// contract. Each check runs in a process of its own; the seed is printed
// first, and --seed replays a run.
#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <CLI/CLI.hpp>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <type_traits>

#include "host/hosting/library_file.h"
#include "host/hosting/output_error.h"
#include "validator/checks.h"
#include "validator/report.h"

namespace {

// The path of the running executable, used for child runs and to find the sound folder beside it;
// on Linux readlink writes no terminator, so its returned length builds the string, and a failure
// gives "".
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

// A whole number from `low` to `high`, read as CLI11 reads it (0x for
// hexadecimal): an empty or out-of-range value is refused with the range.
template <typename T>
CLI::Validator Whole(T low, T high) {
  // The message names the range: Whole(2, 1000000) refuses "1" with "'1' is not a whole number
  // from 2 to 1000000".
  const std::string range = "a whole number from " + std::to_string(low) +
                            " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& input) -> std::string {
        const std::string refused = "'" + input + "' is not " + range;
        // Leading space is refused because strtoll and strtoull would skip it silently.
        if (input.empty() || std::isspace(static_cast<unsigned char>(input[0])))
          return refused;
        char* end = nullptr;
        errno = 0;
        if constexpr (std::is_signed_v<T>) {
          // Base 0 reads 0x as hexadecimal and a leading 0 as octal, so "010" is 8; end must reach
          // the terminator, so "12abc" is refused, and errno catches values beyond the type's
          // range.
          const long long value = std::strtoll(input.c_str(), &end, 0);
          if (errno != 0 || *end != '\0' || value < low || value > high)
            return refused;
        } else {
          // strtoull would wrap a minus sign and turn "-1" into the largest value, so a minus sign
          // is refused first.
          if (input[0] == '-') return refused;
          const unsigned long long value =
              std::strtoull(input.c_str(), &end, 0);
          if (errno != 0 || *end != '\0' || value < low || value > high)
            return refused;
        }
        return "";
      },
      range);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace validator;
  CLI::App app{
      "Checks a vessel module binary against the host contract: its exports, "
      "load and unload cycles, call orders, hostile host values, keys, a "
      "seeded soak, determinism, the sound library and its log, and the "
      "hot path. Exits 1 if any check fails, 2 if it cannot check."};
  // Paths may begin with a slash, also on Windows.
  app.allow_windows_style_options(false);
  using u64 = std::uint64_t;
  const u64 any_u64 = std::numeric_limits<u64>::max();
  // Options starts with its defaults; the sound folder is set before parsing so that --sound-dir
  // overrides it and the help shows it.
  Options o;
  // The stand-in and its variants are built beside the validator, so a
  // copied build folder still finds its own.
  o.sound_dir =
      (std::filesystem::path(SelfPath()).parent_path() / "sound_standin")
          .string();
  std::string module, json;
  std::vector<std::string> only;
  u64 seed = 0, digest_seed = 0, soak_chunk = 0;
  std::vector<unsigned> command_keys, bounded;
  app.add_option("module", module, "the vessel module to check")->required();
  // The option object is kept because 0 is a valid seed, so only whether --seed was given tells a
  // replay from a fresh run.
  CLI::Option* seed_given =
      app.add_option("--seed", seed, "seed of a run to replay")
          ->check(Whole<u64>(0, any_u64));
  app.add_option("--json", json, "also write the report as JSON to this file");
  app.add_option("--check", only, "run only these checks (by id)");
  app.add_option("--sound-dir", o.sound_dir,
                 "folder of the stand-in sound library and its variants")
      ->capture_default_str();
  app.add_option("--cycles", o.cycles, "load and unload cycles")
      ->capture_default_str()
      ->check(Whole(2, 1000000));
  app.add_option("--soak-steps", o.soak_steps, "steps of the seeded soak")
      ->capture_default_str()
      ->check(Whole(1L, 1000000000L));
  app.add_option("--timeout", o.timeout_s, "seconds each check may take")
      ->capture_default_str()
      ->check(Whole(1, 7 * 24 * 3600));
  // Read into a separate list and copied into Options only when given, so the defaults stay
  // otherwise.
  app.add_option("--command-keys", command_keys,
                 "key codes the module consumes (default " +
                     KeyList(o.command_keys) + ")")
      ->check(Whole(0u, 255u));
  app.add_option("--bounded-animations", bounded,
                 "animations whose states are positions in 0..1 (default 1 16)")
      ->check(Whole(0u, std::numeric_limits<unsigned>::max()));
  CLI::Option* soak_chunk_given =
      app.add_option("--soak-chunk", soak_chunk,
                     "replay one soak chunk by the seed a failure printed")
          ->check(Whole<u64>(0, any_u64));
  // The sound log the module keeps when it cannot play sound: the Zelvar's
  // by default, another module's given here.
  const std::string log_group = "Sound log (another module's own)";
  app.add_option("--sound-log", o.sound_log.file, "its file name")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-header", o.sound_log.header,
                 "the first line of a new log")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-separator", o.sound_log.separator,
                 "the line that ends each entry")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-no-library", o.sound_log.no_library,
                 "what it says when there is no sound library")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-missing-export", o.sound_log.missing_export,
                 "what it says when the library lacks an export")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-missing-id", o.sound_log.missing_sound_id,
                 "what it says when the library lacks GetVesselSoundID3")
      ->capture_default_str()
      ->group(log_group);
  app.add_option("--sound-log-cap", o.sound_log.cap,
                 "entries one load of the module writes at most")
      ->capture_default_str()
      ->check(Whole(1, 100000))
      ->group(log_group);
  // For the determinism check: a recorded session in a fresh process,
  // writing its digest to a file.
  CLI::Option* digest_given = app.add_option("--digest-session", digest_seed)
                                  ->check(Whole<u64>(0, any_u64))
                                  ->group("");
  // Hidden options (empty group) that the validator passes to its own child processes.
  std::string digest_file, run_check, result_file;
  app.add_option("--digest-file", digest_file)->group("");
  app.add_option("--run-check", run_check)->group("");
  app.add_option("--result-file", result_file)->group("");
  // A help request arrives as CLI::Success and exits through app.exit; any parse error prints its
  // message and exits 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  // A missing path, or a path that is not a file, exits 2 before any check starts.
  if (!std::filesystem::exists(module)) {
    std::fprintf(stderr, "vessel-validator: %s: no such file\n",
                 module.c_str());
    return 2;
  }
  if (const std::string kind = hosting::NonFileKind(module); !kind.empty()) {
    std::fprintf(stderr,
                 "vessel-validator: %s: it is %s, not a vessel module\n",
                 module.c_str(), kind.c_str());
    return 2;
  }
  // Made absolute because OptionArguments passes this same path to every child run.
  o.module_path = std::filesystem::absolute(module).string();
  o.self_path = SelfPath();
  if (!command_keys.empty())
    o.command_keys.assign(command_keys.begin(), command_keys.end());
  if (!bounded.empty()) o.bounded_animations = bounded;
  // Every --check id is validated first, so a typo exits 2 instead of running no checks at all.
  for (const std::string& id : only) {
    bool known = false;
    for (const Check& c : AllChecks()) known = known || id == c.id;
    if (!known) {
      std::fprintf(stderr, "vessel-validator: --check: no check named '%s'\n",
                   id.c_str());
      return 2;
    }
  }

  // The two replay modes run before a seed is chosen and before the check loop, each inside its
  // own ScratchFolder, and both report a failure as exit 1.
  try {
    if (*digest_given) {
      ScratchFolder scratch;
      const std::string digest = Hex(RecordedSession(o, digest_seed));
      std::ofstream out(digest_file, std::ios::binary);
      out << digest << "\n";
      out.close();
      // Exits 3 when writing the digest failed, which the stream state shows only after close.
      return out ? 0 : 3;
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

  // std::random_device yields an unsigned int, so a fresh seed fits in 32 bits, while --seed
  // accepts any 64-bit value.
  o.seed = *seed_given ? seed : std::random_device{}();
  // A child run: the parent passes its seed and settings through OptionArguments, so the check
  // sees the same Options; an unknown id exits 2.
  if (!run_check.empty()) {
    for (const Check& check : AllChecks()) {
      if (run_check == check.id) {
        return RunAsChild([&] { return check.run(o); }, result_file);
      }
    }
    return 2;
  }
  EndChecksOnSignals();
  // The module as the user named it; the report has its absolute path.
  std::printf("vessel-validator %s\nseed %llu (replay with --seed %llu)\n",
              module.c_str(), static_cast<unsigned long long>(o.seed),
              static_cast<unsigned long long>(o.seed));
  // Flushed so that the seed line is out before any check runs.
  std::fflush(stdout);
  std::vector<CheckRecord> records;
  int passed = 0, failed = 0, skipped = 0;
  // Set once the module turns out not to be usable: the checks after that
  // are not run, so that it fails once, clearly.
  std::string not_run;
  // Checks run in AllChecks order; --check filters them but does not reorder them.
  for (const Check& check : AllChecks()) {
    if (!only.empty() &&
        std::find(only.begin(), only.end(), check.id) == only.end()) {
      continue;
    }
    CheckRecord record{check.id, check.title, {}, 0.0};
    if (!not_run.empty()) {
      // A skipped check keeps an empty figure and gives its reason in the detail.
      record.result = {Status::kSkip, "", not_run, false};
    } else {
      const auto start = std::chrono::steady_clock::now();
      // The child command repeats every option and adds --run-check, so the isolated run rebuilds
      // these Options and runs only this check.
      std::vector<std::string> child_command = OptionArguments(o);
      child_command.insert(child_command.end(), {"--run-check", check.id});
      record.result =
          RunIsolated([&] { return check.run(o); }, child_command, o.timeout_s);
      record.seconds = std::chrono::duration<double>(
                           std::chrono::steady_clock::now() - start)
                           .count();
      // A module that does not load, or dies loading, fails once.
      const bool load_failed = std::string(check.id) == "load" &&
                               (record.result.status == Status::kCrash ||
                                record.result.status == Status::kHang);
      // Once set, every later check is recorded as skipped with this reason, which names the check
      // that found the problem.
      if (record.result.module_unusable || load_failed) {
        not_run = std::string("not run: the module cannot be used (see ") +
                  check.title + ")";
      }
    }
    // Each comparison adds 0 or 1; every status other than pass and skip, such as a crash or a
    // hang, counts as failed.
    passed += record.result.status == Status::kPass;
    skipped += record.result.status == Status::kSkip;
    failed += record.result.status != Status::kPass &&
              record.result.status != Status::kSkip;
    // A skip line shows its reason; other lines show the figure and time, then any detail indented
    // below.
    if (record.result.status == Status::kSkip) {
      std::printf("  %-5s  %-24s %s\n", StatusName(record.result.status),
                  check.title, record.result.detail.c_str());
    } else {
      std::printf("  %-5s  %-24s %s  (%.1f s)\n",
                  StatusName(record.result.status), check.title,
                  record.result.figure.c_str(), record.seconds);
      if (!record.result.detail.empty()) {
        std::printf("         %s\n", record.result.detail.c_str());
      }
    }
    std::fflush(stdout);
    records.push_back(std::move(record));
  }
  // For example "10 checks: 8 passed, 1 failed, 1 skipped"; the skip count appears only when it is
  // nonzero.
  std::printf("%zu %s: %d passed, %d failed", records.size(),
              records.size() == 1 ? "check" : "checks", passed, failed);
  if (skipped > 0) std::printf(", %d skipped", skipped);
  std::printf("\n");
  // A report that cannot be written exits 2 even when every check passed.
  if (!json.empty()) {
    try {
      WriteJsonReport(json, o.module_path, o.seed, records);
    } catch (const hosting::OutputError& error) {
      std::fprintf(stderr, "vessel-validator: cannot write the report: %s\n",
                   error.what());
      return 2;
    }
  }
  return failed == 0 ? 0 : 1;
}
