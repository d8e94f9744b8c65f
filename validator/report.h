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

// Writes the report to `path`, complete or not at all; false on failure.
bool WriteJsonReport(const std::string& path, const std::string& module,
                     std::uint64_t seed,
                     const std::vector<CheckRecord>& checks);

}  // namespace validator
