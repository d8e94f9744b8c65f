// Loads the built modules as a host does - through their exported entry
// points and the VESSEL2 interface - with the recording back end installed.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "host/recorder/recording_backend.h"

std::string ModulePath(const std::string& deliverable);    // "Zelvar"
std::string SoundLibraryPath(const std::string& variant);  // "OrbiterSound"
// The test-only builds of the module (tests/fixtures).
std::string FixtureModulePath(const std::string& build);

// A shared library loaded for the length of a scope. Closing it checks that
// the loader really unloaded it.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  void* handle() const { return handle_; }
  void* Symbol(const char* name) const;
  // Closes the library; true when it is no longer in the process.
  bool Unload();

 private:
  std::string path_;
  void* handle_;
};

// One loaded Zelvar module and its entry points.
class ZelvarModule {
 public:
  explicit ZelvarModule(const std::string& path);
  VESSEL* Init(OBJHANDLE vessel, int flight_model) const;
  void Exit(VESSEL* vessel) const;
  int Version() const;
  LoadedLibrary& library() { return library_; }

 private:
  LoadedLibrary library_;
  VESSEL* (*init_)(OBJHANDLE, int);
  void (*exit_)(VESSEL*);
  int (*version_)();
};

// The stand-in sound library, loaded as a host provides it.
class SoundLibrary {
 public:
  explicit SoundLibrary(const std::string& variant = "OrbiterSound");
  // Every call the library received, one line each.
  std::vector<std::string> Calls() const;
  void Reset(int first_sound_id) const;
  LoadedLibrary& library() { return library_; }

 private:
  LoadedLibrary library_;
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
