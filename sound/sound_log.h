#pragma once

// Appends `message` and then `detail` (either may be null), each on a line
// of its own after a separator line, to "OrbiterSound_Log.txt" in the
// current directory, creating the file with its header first. Writes at most
// 101 messages per load of the module, so a vessel that keeps failing to
// bind cannot grow the file without bound. When the file can be neither
// opened nor created, nothing is written and nothing is counted.
void SoundLog(const char* message, const char* detail);
