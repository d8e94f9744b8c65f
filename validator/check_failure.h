// A failed expectation inside a check: the check stops and fails.
#pragma once

#include <string>

namespace validator {

struct CheckFailure {
  std::string detail;
  // The module cannot be used at all (it does not load, or an entry point
  // is missing): the checks after this one are not run.
  bool module_unusable = false;
};

#define EXPECT_OR_FAIL(condition, message)                      \
  do {                                                          \
    if (!(condition)) throw ::validator::CheckFailure{message}; \
  } while (false)

}  // namespace validator
