/*
 * Sets up each test's world. The path helpers find the built module, the test-only builds and the
 * sound library variants, and ZelvarModule and SoundLibrary load them and hand their handles to
 * the allocation counter. ZelvarTest installs the recording host, moves into a fresh temporary
 * folder and only then loads the module. It keeps a list of every vessel it constructs so teardown
 * can exit them, and it undoes each step in reverse order. The remaining helpers drive vessel
 * callbacks, or read results back from the host's record and from the sound log file.
 */
#include "tests/support/module_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "host/process_wide/allocation_counter.h"
#include "sound_standin/sound_standin.h"
#include "sound_standin/standin_path.h"
#include "tests/support/recorded_states.h"

std::string ModulePath(const std::string& deliverable) {
  return std::string(ZELVAR_MODULE_DIR) + "/" + deliverable + kModuleExtension;
}

std::string FixtureModulePath(const std::string& build) {
  return std::string(TEST_FIXTURE_DIR) + "/" + build + kModuleExtension;
}

std::string SoundLibraryPath(const std::string& variant) {
  return SoundStandInPath(SOUND_STANDIN_DIR, variant);
}

ZelvarModule::ZelvarModule(const std::string& path)
    : hosting::VesselModule(path) {
  // Registered right after loading, before any vessel is created.
  allocation_counter::WatchModule(handle());
}

SoundLibrary::SoundLibrary(const std::string& variant)
    : hosting::SoundLibrary(SoundLibraryPath(variant)) {
  allocation_counter::WatchModule(library().handle());
}

SoundLibrary::~SoundLibrary() {
  // Unload must succeed; otherwise the running test fails with this message.
  EXPECT_TRUE(library().Unload()) << "the sound library stayed in memory";
}

namespace {

std::filesystem::path MakeWorkDirectory() {
  std::random_device random;
  // create_directory returns false when the name already exists, so a clash just draws another
  // random name. The loop ends at the first folder this call creates.
  for (;;) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("zelvar-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return path;
  }
}

// Installed before the module loads: the module registers with the host
// while it loads.
orbiter_host::RecordingBackend& Installed(
    orbiter_host::RecordingBackend& host) {
  orbiter_host::InstallHostBackend(&host);
  return host;
}

}  // namespace

// Members initialize in declaration order (host, previous_directory, work_directory, module), so
// the folder exists before module's initializer runs. That comma expression installs the host and
// enters the folder before loading, so the module registers with the recording host and its log
// lands in the fresh folder.
ZelvarTest::ZelvarTest(const std::string& deliverable)
    : previous_directory(std::filesystem::current_path()),
      work_directory(MakeWorkDirectory()),
      module((Installed(host), std::filesystem::current_path(work_directory),
              ModulePath(deliverable))) {}

ZelvarTest::~ZelvarTest() {
  // Vessels still alive are exited before the module unloads, because their code lives in the
  // module.
  for (VESSEL2* zelvar : vessels) module.Exit(zelvar);
  EXPECT_TRUE(module.library().Unload()) << "the module stayed in memory";
  orbiter_host::InstallHostBackend(nullptr);
  // The process leaves the working folder before that folder is removed.
  std::filesystem::current_path(previous_directory);
  std::filesystem::remove_all(work_directory);
}

VESSEL2* ZelvarTest::Construct(OBJHANDLE vessel, int flight_model) {
  auto* zelvar = static_cast<VESSEL2*>(module.Init(vessel, flight_model));
  vessels.push_back(zelvar);
  return zelvar;
}

void ZelvarTest::Destroy(VESSEL2* zelvar) {
  // Taken off the list first, so the destructor does not exit this vessel a second time.
  vessels.remove(zelvar);
  module.Exit(zelvar);
}

VESSEL2* ZelvarTest::NewZelvar(int flight_model) {
  OBJHANDLE vessel = host.NewVessel();
  host.Answers(vessel).flight_model = flight_model;
  VESSEL2* zelvar = Construct(vessel, flight_model);
  zelvar->clbkSetClassCaps(nullptr);
  zelvar->clbkPostCreation();
  // Clearing drops the set-up calls, so a test's record starts with its own actions.
  host.Clear();
  return zelvar;
}

void ZelvarTest::Step(VESSEL2* zelvar, int times) {
  for (int i = 0; i < times; ++i) zelvar->clbkPostStep(0.0, 0.0, 0.0);
}

std::vector<double> ZelvarTest::StepAndWatch(VESSEL2* zelvar, UINT anim,
                                             int times) {
  host.Clear();
  Step(zelvar, times);
  return AnimationStates(host, anim);
}

AirfoilCoeffFunc ZelvarTest::CoefficientFunction(
    AIRFOIL_ORIENTATION orientation) const {
  const std::string prefix =
      "CreateAirfoil(" + std::to_string(static_cast<int>(orientation));
  for (const auto& call : host.calls()) {
    // rfind at position 0 is a prefix test. The first matching airfoil wins, and nullptr means
    // none was recorded for that orientation.
    if (call.text.rfind(prefix, 0) == 0) {
      return reinterpret_cast<AirfoilCoeffFunc>(const_cast<void*>(call.kept));
    }
  }
  return nullptr;
}

int ZelvarTest::Key(VESSEL2* zelvar, DWORD key, bool down) {
  // An all-zero key state: no other key is held while `key` is delivered.
  char keyboard[256] = {};
  return zelvar->clbkConsumeBufferedKey(key, down, keyboard);
}

std::string ZelvarTest::SoundLog() const {
  // Binary mode keeps the platform's line ends as written, so tests compare bytes.
  std::ifstream log(work_directory / "OrbiterSound_Log.txt", std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

::testing::AssertionResult SameCalls(const std::vector<std::string>& actual,
                                     const std::vector<std::string>& expected) {
  // Example: 3 actual calls that match the first 3 of 4 expected ones pass the loop, then fail
  // with "3 calls, expected 4; first missing: " followed by the fourth expected text.
  const std::size_t common = std::min(actual.size(), expected.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (actual[i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "call " << i << " differs\n  expected: " << expected[i]
             << "\n  actual:   " << actual[i];
    }
  }
  if (actual.size() != expected.size()) {
    auto failure = ::testing::AssertionFailure()
                   << actual.size() << " calls, expected " << expected.size();
    if (actual.size() > common) failure << "; first extra: " << actual[common];
    if (expected.size() > common) {
      failure << "; first missing: " << expected[common];
    }
    return failure;
  }
  return ::testing::AssertionSuccess();
}
