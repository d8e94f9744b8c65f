// Runs each check in a process of its own, so that a crash or a hang is
// that check's failure and not the validator's.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace validator {

enum class Status { kPass, kFail, kCrash, kHang, kSkip };

const char* StatusName(Status status);

struct CheckResult {
  Status status = Status::kPass;
  std::string figure;  // what the check measured, one line
  std::string detail;  // why it failed, if it did
  // The module cannot be used at all, so the checks after this one are
  // not run.
  bool module_unusable = false;
};

// Inside a check: reports progress (the soak's current chunk), so that a
// crash can be placed.
void ReportProgress(const std::string& where);

// Runs `check` in a child process with `timeout_s` to finish. A child that
// dies by a signal or an exception is a crash, one still running at the
// timeout a hang, one that exits non-zero after its result (a sanitizer's
// report) a failure. On POSIX the child is a fork running `check`; on
// Windows it is `child_command` (this program, asked to run the check) with
// "--result-file <file>" added.
//
// The child gets a temporary folder of its own, removed when it ends
// however it ends, and every process it starts is ended with it: on POSIX
// they share a process group the validator kills, on Windows a job.
CheckResult RunIsolated(const std::function<CheckResult()>& check,
                        const std::vector<std::string>& child_command,
                        int timeout_s);

// The child's side on Windows: runs `check`, writes its result to
// `result_file`, and returns the process's exit code.
int RunAsChild(const std::function<CheckResult()>& check,
               const std::string& result_file);

// Ends the running check's processes too when the validator is
// interrupted or terminated.
void EndChecksOnSignals();

}  // namespace validator
