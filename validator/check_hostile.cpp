// Hostile host values, one quantity at a time and all at once, and the
// long seeded soak.
#include <cmath>
#include <cstdio>

#include "validator/checks.h"

namespace validator {
namespace {

// Positions outside 0..1 and non-finite touchdown points, over every slot.
void ExpectSound(ProbeBackend& probe, int slots, const std::string& where) {
  // Stops at the first slot with a problem. It reports the first out-of-range animation recorded
  // for that slot together with the total count.
  for (int slot = 0; slot < slots; ++slot) {
    const VesselWatch& w = probe.Watch(slot);
    if (w.bounded_violations > 0) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "animation %u was set to %g, outside 0..1 (%ld positions "
                    "outside in all)",
                    w.first_violation_animation, w.first_violation_position,
                    w.bounded_violations);
      throw CheckFailure{where + ": " + text};
    }
    if (w.non_finite_touchdown > 0) {
      throw CheckFailure{where + ": touchdown points that are not finite"};
    }
  }
}

// Every coefficient function the vessel handed over, at every hostile angle
// and at ordinary ones.
long CallCoefficients(const VesselWatch& w, ValueSource& values) {
  long calls = 0;
  // Null entries are skipped. The results land in locals and are never examined; what is tested is
  // that the calls return.
  for (AirfoilCoeffFunc f : w.coefficients) {
    if (f == nullptr) continue;
    double cl, cm, cd;
    for (const HostileValue& angle : HostileValues()) {
      // The other two arguments are drawn in their ranges, hostile half the time.
      f(angle.value, values.Value(0, 1, 0.5), values.Value(0, 1e7, 0.5), &cl,
        &cm, &cd);
      ++calls;
    }
    for (int i = 0; i < 64; ++i) {
      f(values.Value(-4.0, 4.0, 0.0), 0.1, 1e6, &cl, &cm, &cd);
      ++calls;
    }
  }
  return calls;
}

}  // namespace

// First tries every quantity against every hostile value, for four keyed steps each, checking
// positions after each pair. Then it runs 20000 steps with everything hostile half the time. Last,
// it calls every coefficient function the watch collected.
CheckResult CheckHostileValues(const Options& o) {
  ScratchFolder scratch;
  Harness harness(o, false);
  ProbeBackend& probe = harness.probe();
  probe.honour_time_acceleration = false;
  ValueSource values(o.seed);
  char keys[256] = {};
  VESSEL2* vessel = harness.Create(0);
  long steps = 0, coefficient_calls = 0;
  // One quantity hostile at a time, the rest ordinary.
  for (const HostQuantity& quantity : HostQuantities()) {
    for (const HostileValue& hostile : HostileValues()) {
      for (int repeat = 0; repeat < 4; ++repeat) {
        values.Fill(probe, 0, 0.0);
        // Held at 1 in this phase, so only the chosen quantity is hostile.
        probe.time_acceleration = 1.0;
        probe.focus_heading = values.Value(0, 6.3, 0.0);
        // Assigned after Fill, so this one quantity overrides the ordinary value just written for
        // slot 0.
        quantity.in(probe, 0) = hostile.value;
        vessel->clbkConsumeBufferedKey(values.Pick(o.command_keys), true, keys);
        vessel->clbkPostStep(0.0, 0.02, 0.0);
        ++steps;
      }
      ExpectSound(probe, 1,
                  std::string("with the ") + quantity.name + " at " +
                      hostile.name + ", the rest ordinary");
    }
  }
  // Everything at once, hostile half the time, for long enough that the
  // gear and canopy travel end to end many times.
  for (int step = 0; step < 20000; ++step) {
    values.Fill(probe, 0, 0.5);
    probe.time_acceleration = values.Value(0.1, 20.0, 0.5);
    probe.focus_heading = values.Value(0.0, 6.3, 0.5);
    if (step % 500 == 0) {
      for (DWORD key : o.command_keys)
        vessel->clbkConsumeBufferedKey(key, true, keys);
    }
    vessel->clbkPostStep(0.0, 0.02, 0.0);
    ++steps;
  }
  // Called only after the long phase, so every coefficient function handed over by then is
  // covered.
  coefficient_calls += CallCoefficients(probe.Watch(0), values);
  ExpectSound(probe, 1, "all quantities hostile half the time");
  harness.Destroy(vessel);
  return {Status::kPass,
          std::to_string(steps) + " steps and " +
              std::to_string(coefficient_calls) +
              " coefficient calls, no position outside 0..1",
          "", false};
}

// Runs one replayable chunk that depends only on chunk_seed. Each step picks one of four slots and
// creates a vessel there if it is empty, or rarely (0.05%) replaces it. It then fills that slot's
// values, hostile 20% of the time, and steps it, with occasional raw keys, command keys and
// cockpit views.
void RunSoakChunk(const Options& o, std::uint64_t chunk_seed, long steps) {
  Harness harness(o, false);
  ProbeBackend& probe = harness.probe();
  probe.honour_time_acceleration = false;
  ValueSource values(chunk_seed);
  char keys[256] = {};
  constexpr int kSlots = 4;
  VESSEL2* vessels[kSlots] = {};
  for (long step = 0; step < steps; ++step) {
    const int slot = values.Int(0, kSlots - 1);
    VESSEL2*& v = vessels[slot];
    if (v == nullptr || values.Chance(0.0005)) {
      if (v != nullptr) {
        // All slots are checked before each re-creation, so a fault is reported near the steps
        // that caused it.
        ExpectSound(probe, kSlots, "before re-creating a vessel");
        harness.Destroy(v);
      }
      // The second argument is chosen at random as 0 or 1.
      v = harness.Create(slot, values.Int(0, 1));
    }
    values.Fill(probe, slot, 0.2);
    probe.time_acceleration = values.Value(0.1, 20.0, 0.05);
    probe.focus_heading = values.Value(0.0, 6.3, 0.05);
    if (values.Chance(0.05)) {
      v->clbkConsumeBufferedKey(static_cast<DWORD>(values.Int(0, 255)),
                                values.Chance(0.5), keys);
    }
    if (values.Chance(0.03)) {
      v->clbkConsumeBufferedKey(values.Pick(o.command_keys), true, keys);
    }
    if (values.Chance(0.002)) v->clbkLoadVC(values.Int(0, 3));
    v->clbkPostStep(step * 0.02, 0.02, 51544.0);
  }
  ExpectSound(probe, kSlots, "at the end of the chunk");
  for (VESSEL2* v : vessels) {
    if (v != nullptr) harness.Destroy(v);
  }
}

CheckResult CheckSoak(const Options& o) {
  ScratchFolder scratch;
  // Ceiling division: 10000 steps in chunks of 3000 gives 4 chunks, and 12000 steps are run,
  // because every chunk is full length.
  const long chunks =
      (o.soak_steps + o.soak_chunk_steps - 1) / o.soak_chunk_steps;
  for (long chunk = 0; chunk < chunks; ++chunk) {
    // Derived from the run seed and the chunk index, so a failing chunk can be rerun alone with
    // the seed printed in `where`.
    const std::uint64_t seed = ChunkSeed(o.seed, chunk);
    const std::string where = "chunk " + std::to_string(chunk) +
                              ", replay with --soak-chunk " +
                              std::to_string(seed);
    ReportProgress(where);
    try {
      RunSoakChunk(o, seed, o.soak_chunk_steps);
    } catch (const CheckFailure& failure) {
      // Rethrown with the chunk and its replay seed in front of the original detail.
      throw CheckFailure{where + ": " + failure.detail};
    }
  }
  return {Status::kPass,
          std::to_string(chunks * o.soak_chunk_steps) + " steps in " +
              std::to_string(chunks) + " chunks",
          ""};
}

}  // namespace validator
