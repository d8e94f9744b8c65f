/*
 * Appends separated message lines to a log file in the current directory, creating it with a
 * header on first use.
 */
#include "sound/sound_log.h"

#include <cstdio>

namespace {

constexpr const char* kLogFile = "OrbiterSound_Log.txt";
constexpr int kLastMessage = 100;  // messages 0..100 are written

int messages_written = 0;

// Creates the log with its header unless it exists already.
bool EnsureLogExists() {
  // Opening for update fails when the file is missing, which tests for it without truncating.
  if (std::FILE* existing = std::fopen(kLogFile, "r+t")) {
    std::fclose(existing);
    return true;
  }
  std::FILE* created = std::fopen(kLogFile, "w+t");
  if (created == nullptr) return false;
  std::fputs("Orbiter Sound Log Started\n*****************************\n\n",
             created);
  std::fclose(created);
  return true;
}

}  // namespace

void SoundLog(const char* message, const char* detail) {
  // The count starts at 0 and the test is strictly greater, so 101 messages are written.
  if (messages_written > kLastMessage) return;
  if (!EnsureLogExists()) return;
  std::FILE* log = std::fopen(kLogFile, "a+t");
  if (log == nullptr) return;
  std::fputs("--------------------------------------\n", log);
  if (message != nullptr) {
    std::fputs(message, log);
    std::fputs("\n", log);
  }
  if (detail != nullptr) {
    std::fputs(detail, log);
    std::fputs("\n", log);
  }
  ++messages_written;
  std::fclose(log);
}
