// The validator's checks, in the order they run. Each returns its result
// with a figure; a failed expectation throws CheckFailure.
#pragma once

#include <cstdint>
#include <vector>

#include "validator/check_failure.h"
#include "validator/check_runner.h"
#include "validator/digest.h"
#include "validator/harness.h"
#include "validator/options.h"
#include "validator/scratch_folder.h"
#include "validator/value_source.h"

namespace validator {

struct Check {
  const char* id;     // for --check and the JSON report
  const char* title;  // what the line says
  CheckResult (*run)(const Options& options);
};

const std::vector<Check>& AllChecks();

// The individual checks, by file.
CheckResult CheckLoadAndExports(const Options& options);      // loading
CheckResult CheckLoadUnloadCycles(const Options& options);    // loading
CheckResult CheckCallOrders(const Options& options);          // call_orders
CheckResult CheckHostileValues(const Options& options);       // hostile
CheckResult CheckKeys(const Options& options);                // call_orders
CheckResult CheckSoak(const Options& options);                // hostile
CheckResult CheckDeterminism(const Options& options);         // determinism
CheckResult CheckSoundLibraryMatrix(const Options& options);  // sound
CheckResult CheckSoundLog(const Options& options);            // sound
CheckResult CheckHotPathHygiene(const Options& options);      // hygiene

// For checks that replay part of a run in a process of this program:
// one soak chunk (throws CheckFailure), and a seeded session of host calls,
// vessels created, stepped, keyed and destroyed at random, whose digest of
// every recorded call it returns.
void RunSoakChunk(const Options& options, std::uint64_t chunk_seed, long steps);
std::uint64_t RecordedSession(const Options& options, std::uint64_t seed);

}  // namespace validator
