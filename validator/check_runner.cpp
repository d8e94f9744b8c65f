#include "validator/check_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "host/hosting/output_file.h"
#include "validator/check_failure.h"
#include "validator/scratch_folder.h"

namespace validator {
namespace {

// Where a running check writes its lines: progress, then its result.
FILE* report = nullptr;

void WriteLine(const std::string& line) {
  if (report == nullptr) return;
  std::fputs((line + "\n").c_str(), report);
  std::fflush(report);
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\t' || c == '\r') c = ' ';
  }
  return text;
}

// Runs the check and reports its result on `report`.
void RunAndReport(const std::function<CheckResult()>& check) {
  CheckResult result;
  try {
    result = check();
  } catch (const CheckFailure& failure) {
    result.status = Status::kFail;
    result.detail = failure.detail;
    result.module_unusable = failure.module_unusable;
  } catch (const std::exception& error) {
    result.status = Status::kFail;
    result.detail = error.what();
  }
  WriteLine(std::string("result\t") + StatusName(result.status) + "\t" +
            (result.module_unusable ? "unusable" : "usable") + "\t" +
            OneLine(result.figure) + "\t" + OneLine(result.detail));
}

// What the child reported, and where it last said it was.
struct Reported {
  bool has_result = false;
  CheckResult result;
  std::string progress;
};

Reported Parse(const std::string& received) {
  Reported r;
  std::istringstream lines(received);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    std::string kind;
    std::getline(fields, kind, '\t');
    if (kind == "progress") {
      std::getline(fields, r.progress);
    } else if (kind == "result") {
      std::string name, usable;
      std::getline(fields, name, '\t');
      std::getline(fields, usable, '\t');
      r.result.module_unusable = usable == "unusable";
      std::getline(fields, r.result.figure, '\t');
      std::getline(fields, r.result.detail);
      r.result.status = name == "pass" ? Status::kPass : Status::kFail;
      r.has_result = true;
    }
  }
  return r;
}

// Judges a finished child from what it reported and how it ended.
CheckResult Judge(const Reported& r, bool hung, bool crashed,
                  const std::string& how, int exit_code, int timeout_s) {
  const std::string where =
      r.progress.empty() ? "" : " (during " + r.progress + ")";
  if (hung) {
    return {Status::kHang, r.result.figure,
            "still running after " + std::to_string(timeout_s) + " s" + where,
            false};
  }
  if (crashed) return {Status::kCrash, r.result.figure, how + where, false};
  if (!r.has_result) {
    return {Status::kCrash, "",
            "exited with code " + std::to_string(exit_code) +
                " before reporting" + where,
            false};
  }
  CheckResult result = r.result;
  if (exit_code != 0) {
    result.status = Status::kFail;
    result.detail +=
        (result.detail.empty() ? "" : "; ") + std::string("exited with code ") +
        std::to_string(exit_code) + " after the check (a sanitizer report?)";
  }
  return result;
}

}  // namespace

const char* StatusName(Status status) {
  switch (status) {
    case Status::kPass:
      return "pass";
    case Status::kFail:
      return "fail";
    case Status::kCrash:
      return "crash";
    case Status::kHang:
      return "hang";
    case Status::kSkip:
      return "skip";
  }
  return "?";
}

void ReportProgress(const std::string& where) {
  WriteLine("progress\t" + OneLine(where));
}

int RunAsChild(const std::function<CheckResult()>& check,
               const std::string& result_file) {
  report = std::fopen(result_file.c_str(), "wb");
  if (report == nullptr) return 3;
  RunAndReport(check);
  std::fclose(report);
  report = nullptr;
  return 0;
}

#if defined(_WIN32)

void EndChecksOnSignals() {
  // The checks' processes are in a job that ends when its last handle, the
  // validator's, is closed, however the validator ends.
}

CheckResult RunIsolated(const std::function<CheckResult()>&,
                        const std::vector<std::string>& child_command,
                        int timeout_s) {
  std::string scratch;
  try {
    scratch = MakeScratchDirectory();
  } catch (const CheckFailure& failure) {
    return {Status::kFail, "", failure.detail, false};
  }
  const std::string result_file =
      (std::filesystem::path(scratch) / "result").string();
  std::string command_line;
  for (const std::string& arg : child_command) {
    command_line += "\"" + arg + "\" ";
  }
  command_line += "--result-file \"" + result_file + "\"";

  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job != nullptr) {
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                            sizeof limits);
  }
  // The child's temporary folder is the scratch folder: TMP is the first
  // place GetTempPath looks, and the child inherits it.
  char previous_tmp[4096] = "";
  const DWORD had_tmp =
      GetEnvironmentVariableA("TMP", previous_tmp, sizeof previous_tmp);
  SetEnvironmentVariableA("TMP", scratch.c_str());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const BOOL started =
      CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE,
                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  SetEnvironmentVariableA("TMP", had_tmp > 0 && had_tmp < sizeof previous_tmp
                                     ? previous_tmp
                                     : nullptr);
  if (!started) {
    if (job != nullptr) CloseHandle(job);
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return {Status::kFail, "",
            "cannot start the check's process (error " +
                std::to_string(start_error) + ")",
            false};
  }
  if (job != nullptr) AssignProcessToJobObject(job, process.hProcess);
  ResumeThread(process.hThread);
  const bool hung =
      WaitForSingleObject(process.hProcess,
                          static_cast<DWORD>(timeout_s) * 1000) == WAIT_TIMEOUT;
  if (hung) TerminateProcess(process.hProcess, 1);
  // Whatever the check started ends with it.
  if (job != nullptr) TerminateJobObject(job, 1);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (job != nullptr) CloseHandle(job);
  std::ifstream in(result_file, std::ios::binary);
  std::ostringstream received;
  received << in.rdbuf();
  in.close();
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  // Exception codes (access violation 0xC0000005 and the like).
  const bool crashed = !hung && exit_code >= 0xC0000000u;
  char how[64];
  std::snprintf(how, sizeof how, "ended by exception 0x%08lX",
                static_cast<unsigned long>(exit_code));
  return Judge(Parse(received.str()), hung, crashed, how,
               static_cast<int>(exit_code), timeout_s);
}

#else

namespace {

// The process group of the check running now, and the signal that
// interrupted the validator while it ran.
volatile sig_atomic_t running_group = 0;
volatile sig_atomic_t interrupted_by = 0;

// Ends the check's processes; the validator then removes the check's
// folder and ends itself by the same signal (see RunIsolated). Between
// checks there is nothing to clean up.
void EndRunningGroup(int signal_number) {
  const pid_t group = running_group;
  if (group <= 0) {
    hosting::RemoveUncommittedOutputs();  // a report half written
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
    return;
  }
  interrupted_by = signal_number;
  kill(-group, SIGKILL);
}

// Kills every process left in `group` and waits for them. The validator is
// a subreaper (Linux), so the group's orphans are its children and are
// reaped here too.
void EndGroup(pid_t group) {
  kill(-group, SIGKILL);
  for (;;) {
    if (waitpid(-group, nullptr, 0) > 0) continue;
    if (errno == EINTR) continue;
    break;  // ECHILD: none left
  }
}

}  // namespace

void EndChecksOnSignals() {
  struct sigaction action {};
  action.sa_handler = EndRunningGroup;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal_number, &action, nullptr);
  }
}

CheckResult RunIsolated(const std::function<CheckResult()>& check,
                        const std::vector<std::string>&, int timeout_s) {
#if defined(__linux__)
  // Processes the check starts and leaves become the validator's children
  // instead of init's, so that they can be waited for.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
  std::string scratch;
  try {
    scratch = MakeScratchDirectory();
  } catch (const CheckFailure& failure) {
    return {Status::kFail, "", failure.detail, false};
  }
  auto remove_scratch = [&scratch] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
  };
  int fds[2];
  if (pipe(fds) != 0) {
    remove_scratch();
    return {Status::kFail, "", std::string("pipe: ") + std::strerror(errno),
            false};
  }
  // The programs a check runs do not hold the pipe open.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    remove_scratch();
    return {Status::kFail, "", std::string("fork: ") + std::strerror(errno),
            false};
  }
  if (child == 0) {
    setpgid(0, 0);
    setenv("TMPDIR", scratch.c_str(), 1);
    close(fds[0]);
    report = fdopen(fds[1], "w");
    RunAndReport(check);
    std::fclose(report);
    // A normal exit, so that a leak checker runs and can fail the check.
    std::exit(0);
  }
  // Here too: whichever of the two runs first, the group exists before the
  // child can start anything.
  setpgid(child, child);
  running_group = child;
  close(fds[1]);

  std::string received;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  bool hung = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) {
      hung = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (hung) kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Whatever the check started ends with it.
  EndGroup(child);
  remove_scratch();
  running_group = 0;
  if (interrupted_by != 0) {
    std::signal(interrupted_by, SIG_DFL);
    raise(interrupted_by);
  }
  const bool crashed = !hung && WIFSIGNALED(status);
  const std::string how =
      crashed ? std::string("killed by signal ") + strsignal(WTERMSIG(status))
              : "";
  return Judge(Parse(received), hung, crashed, how,
               WIFEXITED(status) ? WEXITSTATUS(status) : 0, timeout_s);
}

#endif

}  // namespace validator
