// Whether the same seed gives the same host calls in fresh processes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "validator/checks.h"
#include "validator/child_process.h"

namespace validator {
namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The last line a session printed, for a failure's message.
std::string LastLine(const std::string& output) {
  std::istringstream lines(output);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    // Drops the carriage return of Windows line endings; blank lines never replace the last line
    // with text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) last = line;
  }
  return last.empty() ? "" : " (it printed \"" + last + "\")";
}

}  // namespace

// Runs a 2000-step seeded session over four slots. An empty slot gets a vessel. A live one is
// destroyed 1% of the time; otherwise it gets fresh probe values, sometimes a command key, and a
// step. The recorder's texts are folded in and cleared after every step, starting with those left
// by the harness's construction, so the result depends on every host call and its order.
std::uint64_t RecordedSession(const Options& options, std::uint64_t seed) {
  Harness harness(options, true);
  ValueSource values(seed);
  std::vector<VESSEL2*> vessels(4, nullptr);
  char keys[256] = {};
  std::uint64_t digest = Digest(harness.recorder()->Texts());
  harness.recorder()->Clear();
  for (int step = 0; step < 2000; ++step) {
    const int slot = values.Int(0, 3);
    if (vessels[slot] == nullptr) {
      vessels[slot] = harness.Create(slot);
    } else if (values.Chance(0.01)) {
      harness.Destroy(vessels[slot]);
      vessels[slot] = nullptr;
    } else {
      values.Fill(harness.probe(), slot, 0.0);
      if (values.Chance(0.05)) {
        vessels[slot]->clbkConsumeBufferedKey(values.Pick(options.command_keys),
                                              true, keys);
      }
      vessels[slot]->clbkPostStep(step * 0.02, 0.02, 51544.0);
    }
    digest = Digest(harness.recorder()->Texts(), digest);
    harness.recorder()->Clear();
  }
  for (VESSEL2* v : vessels) {
    if (v != nullptr) harness.Destroy(v);
  }
  // Calls made by the final destructions are folded in last.
  return Digest(harness.recorder()->Texts(), digest);
}

CheckResult CheckDeterminism(const Options& o) {
  // Two fresh processes of this program with this run's options and seed.
  // Each writes its digest to a file of its own: what the module prints
  // goes elsewhere and cannot pass for a digest.
  ScratchFolder scratch;
  const std::filesystem::path folder = scratch.path();
  std::string digests[2];
  for (int run = 0; run < 2; ++run) {
    const std::filesystem::path digest_file =
        folder / ("digest-" + std::to_string(run));
    const std::filesystem::path output_file =
        folder / ("output-" + std::to_string(run));
    std::vector<std::string> arguments = OptionArguments(o);
    arguments.insert(arguments.end(),
                     {"--digest-session", std::to_string(o.seed),
                      "--digest-file", digest_file.string()});
    // An empty result means the process ran to completion; otherwise it describes how the process
    // ended.
    const std::string ended = RunProgram(arguments, output_file.string());
    // Only the first whitespace-separated token is kept. A missing or empty digest file leaves the
    // string empty, which fails the check below.
    std::istringstream(ReadFile(digest_file)) >> digests[run];
    EXPECT_OR_FAIL(
        ended.empty() && !digests[run].empty(),
        "the session process " +
            (ended.empty() ? "wrote no digest" : "failed: " + ended) +
            LastLine(ReadFile(output_file)));
  }
  const std::string figure = "digest " + digests[0];
  EXPECT_OR_FAIL(digests[0] == digests[1], figure + " then " + digests[1] +
                                               ": the same seed gave "
                                               "other host calls");
  return {Status::kPass, figure, "", false};
}

}  // namespace validator
