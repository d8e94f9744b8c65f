// Call orders a host may use, and the key handler's answers.
#include <algorithm>
#include <numeric>

#include "validator/checks.h"

namespace validator {
namespace {

// Steps in each isolated session. With a key pressed where step % 97 == 3, presses fall on steps
// 3, 100, 197, 294 and 391.
constexpr int kSteps = 400;

// One vessel's scripted life: answers, keys and steps from `seed`. The
// other vessel, if any, is driven at random between its calls.
std::uint64_t IsolatedDigest(const Options& o, std::uint64_t seed,
                             bool with_neighbour) {
  Harness harness(o, true);
  VESSEL2* own = harness.Create(0);
  VESSEL2* neighbour = with_neighbour ? harness.Create(1) : nullptr;
  // Calls made while creating the vessels are taken and discarded, so the digest covers only the
  // steps.
  harness.TakeCalls(0);
  ValueSource script(seed);
  // The neighbour draws from its own source, so the script for the own vessel is identical with or
  // without it. Any difference between the two digests must therefore come from the module.
  ValueSource noise(seed ^ 0xA5A5A5A5u);
  char keys[256] = {};
  std::uint64_t digest = 0;
  for (int step = 0; step < kSteps; ++step) {
    if (neighbour != nullptr) {
      for (DWORD key : o.command_keys) {
        if (noise.Chance(0.3))
          neighbour->clbkConsumeBufferedKey(key, true, keys);
      }
      noise.Fill(harness.probe(), 1, 0.0);
      neighbour->clbkPostStep(step * 0.02, 0.02, 51544.0);
      if (noise.Chance(0.1)) neighbour->clbkLoadVC(0);
    }
    script.Fill(harness.probe(), 0, 0.0);
    if (step % 97 == 3) {
      // Cycles through the command keys by step index: at step 100 with three keys, it sends key
      // 1.
      own->clbkConsumeBufferedKey(
          o.command_keys[static_cast<std::size_t>(step) %
                         o.command_keys.size()],
          true, keys);
    }
    own->clbkPostStep(step * 0.02, 0.02, 51544.0);
    // Each step's calls for slot 0 are chained onto the running digest, so both their order and
    // their content count.
    digest = Digest(harness.TakeCalls(0), digest);
  }
  if (neighbour != nullptr) harness.Destroy(neighbour);
  harness.Destroy(own);
  return digest;
}

}  // namespace

// Runs three phases. First, eight vessels are created and destroyed unstepped, in shuffled order.
// Next come twenty rounds of 1 to 8 vessels, each keyed and given the cockpit view before any
// step, then 200 steps on random slots (4000 in all) and destruction in shuffled order. Finally,
// the isolated digests alone and beside a neighbour must match.
CheckResult CheckCallOrders(const Options& o) {
  ScratchFolder scratch;
  ValueSource values(o.seed);
  char keys[256] = {};
  long calls = 0;
  {
    // Scoped so that this harness is gone before the isolated sessions build their own.
    Harness harness(o, false);
    // Created and destroyed without a single step, in any order.
    std::vector<VESSEL2*> vessels;
    for (int slot = 0; slot < 8; ++slot)
      vessels.push_back(harness.Create(slot));
    std::shuffle(vessels.begin(), vessels.end(), values.random());
    for (VESSEL2* v : vessels) harness.Destroy(v);
    vessels.clear();
    // Keys and the cockpit view before the first step, then one to eight
    // vessels stepped interleaved and destroyed in any order.
    for (int round = 0; round < 20; ++round) {
      const int count = values.Int(1, 8);
      for (int slot = 0; slot < count; ++slot) {
        VESSEL2* v = harness.Create(slot);
        for (DWORD key : o.command_keys)
          v->clbkConsumeBufferedKey(key, true, keys);
        v->clbkLoadVC(0);
        vessels.push_back(v);
      }
      for (int step = 0; step < 200; ++step) {
        const int slot = values.Int(0, count - 1);
        values.Fill(harness.probe(), slot, 0.0);
        // The index equals the slot, because vessels were pushed in slot order and are shuffled
        // only after stepping.
        vessels[static_cast<std::size_t>(slot)]->clbkPostStep(0.0, 0.02, 0.0);
        ++calls;
      }
      std::shuffle(vessels.begin(), vessels.end(), values.random());
      for (VESSEL2* v : vessels) harness.Destroy(v);
      vessels.clear();
    }
  }
  const std::uint64_t alone = IsolatedDigest(o, o.seed, false);
  const std::uint64_t beside = IsolatedDigest(o, o.seed, true);
  const std::string figure = std::to_string(calls) +
                             " interleaved steps; a vessel's calls alone " +
                             Hex(alone) + ", beside another " + Hex(beside);
  EXPECT_OR_FAIL(alone == beside,
                 figure +
                     ": keying and stepping one vessel changed what "
                     "another vessel asks of the host");
  return {Status::kPass, figure, "", false};
}

// Sends every key 0 to 255 both down and up, in four shuffled orders (2048 events). It expects 1
// only for a command key going down and 0 for everything else. About one event in twenty is
// followed by a step, so stepping state mixes in.
CheckResult CheckKeys(const Options& o) {
  ScratchFolder scratch;
  Harness harness(o, false);
  VESSEL2* vessel = harness.Create(0);
  ValueSource values(o.seed);
  char keys[256] = {};
  std::vector<int> events(512);
  std::iota(events.begin(), events.end(), 0);
  long wrong = 0, consumed = 0;
  std::string first_wrong;
  for (int order = 0; order < 4; ++order) {
    std::shuffle(events.begin(), events.end(), values.random());
    for (int event : events) {
      // Event 6 is key 3 going down; event 7 is key 3 going up.
      const DWORD key = static_cast<DWORD>(event / 2);
      const bool down = event % 2 == 0;
      const int result = vessel->clbkConsumeBufferedKey(key, down, keys);
      const bool command =
          std::find(o.command_keys.begin(), o.command_keys.end(), key) !=
          o.command_keys.end();
      const int expected = down && command ? 1 : 0;
      consumed += result != 0;
      // Only the first mismatch is described; wrong keeps counting the rest.
      if (result != expected && wrong++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "key 0x%02X %s returned %d, not %d",
                      static_cast<unsigned>(key), down ? "down" : "up", result,
                      expected);
        first_wrong = text;
      }
      if (values.Chance(0.05)) vessel->clbkPostStep(0.0, 0.02, 0.0);
    }
  }
  harness.Destroy(vessel);
  const std::string figure = "2048 key events, " + std::to_string(consumed) +
                             " consumed, " + std::to_string(wrong) + " wrong";
  EXPECT_OR_FAIL(wrong == 0, figure + "; first: " + first_wrong +
                                 ". The command keys checked are " +
                                 KeyList(o.command_keys) +
                                 "; give the module's own with --command-keys");
  return {Status::kPass, figure, "", false};
}

}  // namespace validator
