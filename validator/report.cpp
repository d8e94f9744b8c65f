/*
 * Builds the whole JSON report as one string, one object per check in list order, then writes it
 * in one pass to an output file committed at the end.
 */
#include "validator/report.h"

#include <cstdio>

#include "common/json_string.h"
#include "host/hosting/output_file.h"

namespace validator {
void WriteJsonReport(const std::string& path, const std::string& module,
                     std::uint64_t seed,
                     const std::vector<CheckRecord>& checks) {
  bool passed = true;
  std::string text = "{\n  \"module\": " + JsonString(module) +
                     ",\n  \"seed\": " + std::to_string(seed) +
                     ",\n  \"checks\": [\n";
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const CheckRecord& c = checks[i];
    // Overall passed is true only if every check has kPass; an empty list gives true.
    passed = passed && c.result.status == Status::kPass;
    char seconds[32];
    // Three decimals, so 1.23456 seconds prints as 1.235.
    std::snprintf(seconds, sizeof seconds, "%.3f", c.seconds);
    // Every check but the last ends with a comma, keeping the array valid JSON.
    text += "    {\"id\": " + JsonString(c.id) +
            ", \"title\": " + JsonString(c.title) +
            ", \"status\": " + JsonString(StatusName(c.result.status)) +
            ", \"figure\": " + JsonString(c.result.figure) +
            ", \"detail\": " + JsonString(c.result.detail) +
            ", \"seconds\": " + seconds + "}" +
            (i + 1 < checks.size() ? ",\n" : "\n");
  }
  text +=
      "  ],\n  \"passed\": " + std::string(passed ? "true" : "false") + "\n}\n";
  hosting::OutputFile out(path);
  std::fwrite(text.data(), 1, text.size(), out.stream());
  out.Commit();
}

}  // namespace validator
