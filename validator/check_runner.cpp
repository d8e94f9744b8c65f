#include "validator/check_runner.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace validator {
namespace {

int report_fd = -1;

void WriteLine(const std::string& line) {
  if (report_fd < 0) return;
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = write(report_fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return text;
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

CheckResult RunIsolated(const std::function<CheckResult()>& check,
                        int timeout_s) {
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
    report_fd = fds[1];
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
    close(report_fd);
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

  CheckResult result;
  std::string progress;
  bool reported = false;
  std::istringstream lines(received);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    std::getline(fields, kind, '\t');
    if (kind == "progress") {
      std::getline(fields, progress);
    } else if (kind == "result") {
      std::string name;
      std::getline(fields, name, '\t');
      std::getline(fields, result.figure, '\t');
      std::getline(fields, result.detail);
      result.status = name == "pass" ? Status::kPass : Status::kFail;
      reported = true;
    }
  }
  const std::string where =
      progress.empty() ? "" : " (during " + progress + ")";
  if (hung) {
    return {Status::kHang, result.figure,
            "still running after " + std::to_string(timeout_s) + " s" + where};
  }
  if (WIFSIGNALED(status)) {
    return {
        Status::kCrash, result.figure,
        std::string("killed by signal ") + strsignal(WTERMSIG(status)) + where};
  }
  if (!reported) {
    return {Status::kCrash, "",
            "exited with code " + std::to_string(WEXITSTATUS(status)) +
                " before reporting" + where};
  }
  if (WEXITSTATUS(status) != 0) {
    result.status = Status::kFail;
    result.detail += (result.detail.empty() ? "" : "; ") +
                     std::string("exited with code ") +
                     std::to_string(WEXITSTATUS(status)) +
                     " after the check (a sanitizer report?)";
  }
  return result;
}

}  // namespace validator
