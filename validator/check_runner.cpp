#include "validator/check_runner.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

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
  } catch (const std::exception& error) {
    result.status = Status::kFail;
    result.detail = error.what();
  }
  WriteLine(std::string("result\t") + StatusName(result.status) + "\t" +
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
      std::string name;
      std::getline(fields, name, '\t');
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
            "still running after " + std::to_string(timeout_s) + " s" + where};
  }
  if (crashed) return {Status::kCrash, r.result.figure, how + where};
  if (!r.has_result) {
    return {Status::kCrash, "",
            "exited with code " + std::to_string(exit_code) +
                " before reporting" + where};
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

CheckResult RunIsolated(const std::function<CheckResult()>&,
                        const std::vector<std::string>& child_command,
                        int timeout_s) {
  const std::string result_file =
      (std::filesystem::temp_directory_path() /
       ("vessel-validator-result-" + std::to_string(std::random_device{}())))
          .string();
  std::string command_line;
  for (const std::string& arg : child_command) {
    command_line += "\"" + arg + "\" ";
  }
  command_line += "--result-file \"" + result_file + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  if (!CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0,
                      nullptr, nullptr, &startup, &process)) {
    return {Status::kFail, "",
            "cannot start the check's process (error " +
                std::to_string(GetLastError()) + ")"};
  }
  const bool hung =
      WaitForSingleObject(process.hProcess,
                          static_cast<DWORD>(timeout_s) * 1000) == WAIT_TIMEOUT;
  if (hung) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(result_file, std::ios::binary);
  std::ostringstream received;
  received << in.rdbuf();
  in.close();
  std::remove(result_file.c_str());
  // Exception codes (access violation 0xC0000005 and the like).
  const bool crashed = !hung && exit_code >= 0xC0000000u;
  char how[64];
  std::snprintf(how, sizeof how, "ended by exception 0x%08lX",
                static_cast<unsigned long>(exit_code));
  return Judge(Parse(received.str()), hung, crashed, how,
               static_cast<int>(exit_code), timeout_s);
}

#else

CheckResult RunIsolated(const std::function<CheckResult()>& check,
                        const std::vector<std::string>&, int timeout_s) {
  int fds[2];
  if (pipe(fds) != 0) {
    return {Status::kFail, "", std::string("pipe: ") + std::strerror(errno)};
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    return {Status::kFail, "", std::string("fork: ") + std::strerror(errno)};
  }
  if (child == 0) {
    close(fds[0]);
    report = fdopen(fds[1], "w");
    RunAndReport(check);
    std::fclose(report);
    // A normal exit, so that a leak checker runs and can fail the check.
    std::exit(0);
  }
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
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (hung) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  const bool crashed = !hung && WIFSIGNALED(status);
  const std::string how =
      crashed ? std::string("killed by signal ") + strsignal(WTERMSIG(status))
              : "";
  return Judge(Parse(received), hung, crashed, how,
               WIFEXITED(status) ? WEXITSTATUS(status) : 0, timeout_s);
}

#endif

}  // namespace validator
