// Loads the built modules as a host does - through their exported entry
// points and the VESSEL2 interface - with the recording back end installed.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "host/hosting/sound_library.h"
#include "host/hosting/vessel_module.h"
#include "host/recorder/recording_backend.h"

std::string ModulePath(const std::string& deliverable);    // "Zelvar"
std::string SoundLibraryPath(const std::string& variant);  // "OrbiterSound"
// The test-only builds of the module (tests/fixtures).
std::string FixtureModulePath(const std::string& build);

// One loaded module, loaded as hosts load it, whose allocations the
// counter sees.
class ZelvarModule : public hosting::VesselModule {
 public:
  explicit ZelvarModule(const std::string& path);
  int Version() const { return version(); }
};

// The stand-in sound library, loaded as a host provides it. It must leave
// the process when the test is done with it.
class SoundLibrary : public hosting::SoundLibrary {
 public:
  explicit SoundLibrary(const std::string& variant = "OrbiterSound");
  ~SoundLibrary();
};

// A test with the recording host installed, the current directory a fresh
// one (the sound log lands there), and the Zelvar module loaded.
class ZelvarTest : public ::testing::Test {
 protected:
  explicit ZelvarTest(const std::string& deliverable = "Zelvar");
  ~ZelvarTest() override;

  // A new Zelvar: constructed, class capabilities set and post-created, as
  // the host does before the first step; recorded calls are cleared.
  VESSEL2* NewZelvar(int flight_model = 1);
  VESSEL2* Construct(OBJHANDLE vessel, int flight_model = 1);
  void Destroy(VESSEL2* zelvar);
  OBJHANDLE Handle(VESSEL2* zelvar) const { return zelvar->GetHandle(); }
  orbiter_host::VesselAnswers& Answers(VESSEL2* zelvar) {
    return host.Answers(Handle(zelvar));
  }
  void Step(VESSEL2* zelvar, int times = 1);
  // Clears the record, steps `times` and returns the states `anim` got.
  std::vector<double> StepAndWatch(VESSEL2* zelvar, UINT anim, int times = 1);
  // The coefficient function a vessel handed the host for an airfoil, from
  // the recorded class capabilities.
  AirfoilCoeffFunc CoefficientFunction(AIRFOIL_ORIENTATION orientation) const;
  int Key(VESSEL2* zelvar, DWORD key, bool down = true);
  std::string SoundLog() const;

  orbiter_host::RecordingBackend host;
  std::filesystem::path previous_directory;
  std::filesystem::path work_directory;
  ZelvarModule module;
  std::list<VESSEL2*> vessels;
};

// Compares recorded call texts with the expected ones; on a mismatch names
// the first call that differs.
::testing::AssertionResult SameCalls(const std::vector<std::string>& actual,
                                     const std::vector<std::string>& expected);
