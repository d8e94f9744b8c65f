// The hot paths: no allocation in a step, a key or a coefficient call once
// the vessel has stepped, and the time a step takes.
#include <algorithm>
#include <chrono>

#include "host/process_wide/allocation_counter.h"
#include "validator/checks.h"

namespace validator {

// Steps one vessel 20000 times with fresh probe values, pressing the command keys and calling each
// coefficient function on the way, and fails only if anything allocated after the counter was
// reset.
CheckResult CheckHotPathHygiene(const Options& o) {
  ScratchFolder scratch;
  Harness harness(o, false);
  ValueSource values(o.seed);
  char keys[256] = {};
  VESSEL2* vessel = harness.Create(0);
  VesselWatch& watch = harness.probe().Watch(0);
  // The first step runs before the counter is reset, so allocations a vessel makes once on its
  // first step are not counted.
  vessel->clbkPostStep(0.0, 0.02, 0.0);

  constexpr int kSteps = 20000;
  std::vector<double> step_ns;
  // Reserved ahead, so that push_back never allocates inside the counted loop.
  step_ns.reserve(kSteps);
  allocation_counter::Reset();
  long key_presses = 0, coefficient_calls = 0;
  for (int step = 0; step < kSteps; ++step) {
    values.Fill(harness.probe(), 0, 0.0);
    // Keys go in every 50th step: 400 rounds over 20000 steps.
    if (step % 50 == 0) {
      for (DWORD key : o.command_keys) {
        vessel->clbkConsumeBufferedKey(key, true, keys);
        ++key_presses;
      }
    }
    for (AirfoilCoeffFunc f : watch.coefficients) {
      if (f == nullptr) continue;
      double cl, cm, cd;
      f(values.Value(-3.2, 3.2, 0.0), 0.2, 1e6, &cl, &cm, &cd);
      ++coefficient_calls;
    }
    const auto start = std::chrono::steady_clock::now();
    vessel->clbkPostStep(step * 0.02, 0.02, 51544.0);
    const auto end = std::chrono::steady_clock::now();
    step_ns.push_back(
        std::chrono::duration<double, std::nano>(end - start).count());
  }
  // Read before Destroy, so teardown's allocations stay out of the count.
  const std::size_t allocations = allocation_counter::Count();
  harness.Destroy(vessel);
  // Sorted so that index 10000 is the median and index 19800 the 99th percentile of 20000 steps.
  std::sort(step_ns.begin(), step_ns.end());
  char figure[200];
  std::snprintf(figure, sizeof figure,
                "%zu allocations in %d steps, %ld keys, %ld coefficient calls; "
                "step median %.0f ns, p99 %.0f ns",
                allocations, kSteps, key_presses, coefficient_calls,
                step_ns[step_ns.size() / 2],
                step_ns[step_ns.size() * 99 / 100]);
  EXPECT_OR_FAIL(allocations == 0,
                 std::string(figure) + ": the hot path allocates memory");
  return {Status::kPass, figure, "", false};
}

}  // namespace validator
