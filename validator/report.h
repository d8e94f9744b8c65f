// The validator's report as JSON, for tools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "validator/check_runner.h"

namespace validator {

struct CheckRecord {
  std::string id, title;
  CheckResult result;
  double seconds = 0.0;
};

// Writes the report to `path` through a temporary file of its own, complete
// or not at all, replacing the last report there. Throws
// hosting::OutputError naming the file and the reason.
void WriteJsonReport(const std::string& path, const std::string& module,
                     std::uint64_t seed,
                     const std::vector<CheckRecord>& checks);

}  // namespace validator
