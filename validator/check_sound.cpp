// The module against the sound library: absent, complete, and without each
// of its exports in turn; and the sound log it keeps.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/shared_library.h"
#include "sound_standin/standin_path.h"
#include "validator/checks.h"

namespace validator {
namespace {

namespace fs = std::filesystem;

// The library's exports; without any but the last the binding must fail.
const char* const kExports[] = {
    "ReplaceStockOBSound3",     "LoadVesselWaveOBSound3",
    "PlayVesselWaveOBSound3",   "PlayVesselExclusiveWaveOBSound3",
    "StopVesselWave3",          "IsPlayingVesselWave3",
    "IsPlayingRadioVesselWave", "SoundOption3",
    "GetVesselSoundID3",        "SetFrequency",
    "GetVersionOBSound3"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lines of the log that are `text`, whatever the platform's line ends.
int CountLines(const std::string& log, const std::string& text) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows
    count += line == text;
  }
  return count;
}

bool StartsWithLine(const std::string& log, const std::string& line) {
  return log.rfind(line, 0) == 0 &&
         (log.size() == line.size() || log[line.size()] == '\n' ||
          log[line.size()] == '\r');
}

// Two vessels through creation, keys and steps; the digest of the host
// calls they make.
std::uint64_t SoundSession(const Options& o) {
  Harness harness(o, true);
  char keys[256] = {};
  VESSEL2* a = harness.Create(0);
  VESSEL2* b = harness.Create(1);
  std::uint64_t digest = 0;
  for (int step = 0; step < 300; ++step) {
    harness.probe().Watch(0).answers.airspeed = step * 0.01;
    harness.probe().Watch(0).answers.thruster_level = 0.5;
    if (step % 100 == 1) {
      for (DWORD key : o.command_keys)
        a->clbkConsumeBufferedKey(key, true, keys);
    }
    a->clbkPostStep(0.0, 0.02, 0.0);
    b->clbkPostStep(0.0, 0.02, 0.0);
    digest = Digest(harness.TakeCalls(0), digest);
  }
  harness.Destroy(a);
  harness.Destroy(b);
  return digest;
}

struct Variant {
  std::string name;     // for messages
  std::string library;  // stand-in variant; empty: no library
  int log_entries;      // expected, for the two vessels
  std::string message;  // expected in the log, if any
};

}  // namespace

CheckResult CheckSoundLibraryMatrix(const Options& o) {
  const SoundLogTexts& texts = o.sound_log;
  std::vector<Variant> variants = {{"absent", "", 2, texts.no_library},
                                   {"complete", "OrbiterSound", 0, ""}};
  // Without its version the library still serves; without any other
  // export the binding fails and says which.
  for (const char* e : kExports) {
    const std::string name = e;
    const std::string message =
        name == "GetVesselSoundID3"    ? texts.missing_sound_id
        : name == "GetVersionOBSound3" ? ""
                                       : texts.missing_export;
    const bool binds = name == "GetVersionOBSound3";
    variants.push_back({"without " + name, "OrbiterSound-Without-" + name,
                        binds ? 0 : 2, message});
  }
  std::uint64_t silent_digest = 0;
  int checked = 0;
  for (const Variant& v : variants) {
    ScratchFolder scratch;
    void* library = nullptr;
    if (!v.library.empty()) {
      const std::string path = SoundStandInPath(o.sound_dir, v.library);
      library = platform::OpenLibrary(path);
      EXPECT_OR_FAIL(library != nullptr, "cannot load " + path);
    }
    const std::uint64_t digest = SoundSession(o);
    int received = 0;
    if (library != nullptr) {
      auto count = reinterpret_cast<int (*)()>(
          platform::LibrarySymbol(library, "SoundStandInCallCount"));
      received = count != nullptr ? count() : 0;
      platform::CloseLibrary(library);
    }
    const std::string log = ReadFile(texts.file);
    const int entries = CountLines(log, texts.separator);
    EXPECT_OR_FAIL(entries == v.log_entries,
                   v.name + ": " + std::to_string(entries) +
                       " sound log entries for two vessels, expected " +
                       std::to_string(v.log_entries));
    if (!v.message.empty()) {
      EXPECT_OR_FAIL(log.find(v.message) != std::string::npos,
                     v.name + ": the sound log does not say \"" + v.message +
                         "\" (--sound-log-* give a module's own texts)");
    }
    if (library != nullptr) {
      const bool bound = v.log_entries == 0;
      EXPECT_OR_FAIL(bound ? received > 0 : received == 0,
                     v.name + ": the library received " +
                         std::to_string(received) + " calls");
    }
    if (checked == 0) silent_digest = digest;
    EXPECT_OR_FAIL(digest == silent_digest,
                   v.name +
                       ": the vessels' host calls differ from those "
                       "without sound");
    ++checked;
  }
  return {Status::kPass,
          std::to_string(checked) +
              " libraries; host calls the same with each, digest " +
              Hex(silent_digest),
          "", false};
}

CheckResult CheckSoundLog(const Options& o) {
  ScratchFolder scratch;
  const SoundLogTexts& texts = o.sound_log;
  const std::string& log_file = texts.file;
  // A log that cannot be opened or created: a folder stands in its place.
  {
    fs::create_directory(log_file);
    Harness harness(o, false);
    for (int slot = 0; slot < 3; ++slot) harness.Destroy(harness.Create(slot));
    EXPECT_OR_FAIL(fs::is_directory(log_file),
                   "the folder in the log's place changed");
    fs::remove(log_file);
  }
  // An existing log is appended to, without a second header.
  {
    const std::string earlier = "an earlier run\n";
    std::ofstream(log_file, std::ios::binary) << earlier;
    {
      Harness harness(o, false);
      harness.Destroy(harness.Create(0));
    }
    const std::string log = ReadFile(log_file);
    EXPECT_OR_FAIL(log.rfind(earlier, 0) == 0,
                   "an existing sound log was not kept");
    EXPECT_OR_FAIL(CountLines(log, texts.header) == 0,
                   "a header was written into an existing sound log");
    EXPECT_OR_FAIL(CountLines(log, texts.separator) == 1,
                   "one vessel without sound wrote " +
                       std::to_string(CountLines(log, texts.separator)) +
                       " entries");
    fs::remove(log_file);
  }
  // Many vessels: the log stops at its cap per load of the module.
  const int vessels = texts.cap + texts.cap / 2;
  int entries = 0;
  {
    Harness harness(o, false);
    for (int i = 0; i < vessels; ++i)
      harness.Destroy(harness.Create(i % kMaxVessels));
    const std::string log = ReadFile(log_file);
    entries = CountLines(log, texts.separator);
    EXPECT_OR_FAIL(StartsWithLine(log, texts.header),
                   "a new sound log does not start with its header \"" +
                       texts.header + "\"");
  }
  const std::string figure = std::to_string(vessels) +
                             " vessels without sound wrote " +
                             std::to_string(entries) + " entries";
  EXPECT_OR_FAIL(entries == texts.cap,
                 figure + ", not " + std::to_string(texts.cap) +
                     " (--sound-log-cap gives a module's own cap)");
  return {Status::kPass, figure + "; unwritable folder and existing log fine",
          "", false};
}

}  // namespace validator
