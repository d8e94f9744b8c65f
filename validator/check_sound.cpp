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

const char* const kLog = "OrbiterSound_Log.txt";
// Written in text mode: the platform's line ends.
#if defined(_WIN32)
const char* const kHeader =
    "Orbiter Sound Log Started\r\n*****************************\r\n\r\n";
#else
const char* const kHeader =
    "Orbiter Sound Log Started\n*****************************\n\n";
#endif
const char* const kSeparator = "--------------------------------------";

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

int CountSeparators(const std::string& log) {
  int count = 0;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // Windows
    count += line == kSeparator;
  }
  return count;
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
  const char* message;  // expected in the log, if any
};

}  // namespace

CheckResult CheckSoundLibraryMatrix(const Options& o) {
  std::vector<Variant> variants = {
      {"absent", "", 2, "Unable to connect to OrbiterSound 3.5"},
      {"complete", "OrbiterSound", 0, nullptr}};
  for (const char* e : kExports) {
    const std::string name = e;
    const char* message = name == "GetVesselSoundID3"    ? "ERR03="
                          : name == "GetVersionOBSound3" ? nullptr
                                                         : "ERR02=";
    variants.push_back({"without " + name, "OrbiterSound-Without-" + name,
                        message != nullptr ? 2 : 0, message});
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
    const std::string log = ReadFile(kLog);
    const int entries = CountSeparators(log);
    EXPECT_OR_FAIL(entries == v.log_entries,
                   v.name + ": " + std::to_string(entries) +
                       " sound log entries for two vessels, expected " +
                       std::to_string(v.log_entries));
    if (v.message != nullptr) {
      EXPECT_OR_FAIL(log.find(v.message) != std::string::npos,
                     v.name + ": the sound log does not say \"" +
                         std::string(v.message) + "\"");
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
          ""};
}

CheckResult CheckSoundLog(const Options& o) {
  ScratchFolder scratch;
  // A log that cannot be opened or created: a folder stands in its place.
  {
    fs::create_directory(kLog);
    Harness harness(o, false);
    for (int slot = 0; slot < 3; ++slot) harness.Destroy(harness.Create(slot));
    EXPECT_OR_FAIL(fs::is_directory(kLog),
                   "the folder in the log's place changed");
    fs::remove(kLog);
  }
  // An existing log is appended to, without a second header.
  {
    const std::string earlier = "an earlier run\n";
    std::ofstream(kLog, std::ios::binary) << earlier;
    {
      Harness harness(o, false);
      harness.Destroy(harness.Create(0));
    }
    const std::string log = ReadFile(kLog);
    EXPECT_OR_FAIL(log.rfind(earlier, 0) == 0,
                   "an existing sound log was not kept");
    EXPECT_OR_FAIL(log.find(kHeader) == std::string::npos,
                   "a header was written into an existing sound log");
    EXPECT_OR_FAIL(CountSeparators(log) == 1,
                   "one vessel without sound wrote " +
                       std::to_string(CountSeparators(log)) + " entries");
    fs::remove(kLog);
  }
  // Many vessels: the log stops at 101 messages per load of the module.
  int entries = 0;
  {
    Harness harness(o, false);
    for (int i = 0; i < 150; ++i)
      harness.Destroy(harness.Create(i % kMaxVessels));
    const std::string log = ReadFile(kLog);
    entries = CountSeparators(log);
    EXPECT_OR_FAIL(log.rfind(kHeader, 0) == 0,
                   "a new sound log does not start with its header");
  }
  const std::string figure =
      "150 vessels without sound wrote " + std::to_string(entries) + " entries";
  EXPECT_OR_FAIL(entries == 101, figure + ", not 101");
  return {Status::kPass, figure + "; unwritable folder and existing log fine",
          ""};
}

}  // namespace validator
