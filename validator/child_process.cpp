/*
 * Runs another program to its end with its standard output and error sent to a file, and describes
 * how it ended, with "" only for exit code 0. Windows quotes each argument into one command line
 * and passes an inheritable file handle; elsewhere the validator forks, points descriptors 1 and 2
 * of the child at the file and execs.
 */
#include "validator/child_process.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace validator {

#if defined(_WIN32)

std::string RunProgram(const std::vector<std::string>& arguments,
                       const std::string& output_file) {
  std::string command_line;
  for (const std::string& a : arguments) command_line += "\"" + a + "\" ";
  // The handle must be inheritable, and CreateProcessA is told to inherit handles, or the child
  // could not write to it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output =
      CreateFileA(output_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return "cannot create " + output_file;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process{};
  std::fflush(nullptr);
  const BOOL started =
      CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, nullptr, &startup, &process);
  const DWORD start_error = GetLastError();
  // The child holds its own inherited copy, so the parent closes its handle whether or not the
  // start succeeded.
  CloseHandle(output);
  if (!started) {
    return "cannot start " + arguments[0] + " (error " +
           std::to_string(start_error) + ")";
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (code == 0) return "";
  char how[64];
  // Codes from 0xC0000000 up are shown in hexadecimal as exceptions; smaller ones are shown as
  // plain codes, so 3 gives "exited with code 3".
  std::snprintf(how, sizeof how,
                code >= 0xC0000000u ? "ended by exception 0x%08lX"
                                    : "exited with code %lu",
                static_cast<unsigned long>(code));
  return how;
}

#else

std::string RunProgram(const std::vector<std::string>& arguments,
                       const std::string& output_file) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  // Flushed before fork so that output still buffered here is not copied into the child and
  // written twice.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (child == 0) {
    // If the file cannot be opened, the child keeps the validator's own output.
    const int output =
        open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (output >= 0) {
      dup2(output, 1);
      dup2(output, 2);
      close(output);
    }
    // execv does not search PATH, so arguments[0] must be a path; on failure the message goes into
    // the output file, and _exit(127) skips the copied stdio buffers, giving "exited with code
    // 127".
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot start %s: %s\n", argv[0],
                 std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  // Retries a wait that a signal interrupted.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    return std::string("killed by signal ") + strsignal(WTERMSIG(status));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return code == 0 ? "" : "exited with code " + std::to_string(code);
}

#endif

}  // namespace validator
