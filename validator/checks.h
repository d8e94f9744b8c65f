// The validator's checks, in the order they run. Each returns its result
// with a figure; a failed expectation throws CheckFailure.
#pragma once

#include <vector>

#include "validator/harness.h"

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
CheckResult CheckDeterminism(const Options& options);         // loading
CheckResult CheckSoundLibraryMatrix(const Options& options);  // sound
CheckResult CheckSoundLog(const Options& options);            // sound
CheckResult CheckHotPathHygiene(const Options& options);      // hygiene

// One soak chunk, for replaying a failure: throws CheckFailure.
void RunSoakChunk(const Options& options, std::uint64_t chunk_seed, long steps);

}  // namespace validator
