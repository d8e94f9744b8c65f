#include "tests/support/module_fixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/shared_library.h"
#include "sound_standin/sound_standin.h"
#include "sound_standin/standin_path.h"
#include "tests/support/recorded_states.h"
#include "validator/allocation_counter.h"

std::string ModulePath(const std::string& deliverable) {
  return std::string(ZELVAR_MODULE_DIR) + "/" + deliverable + kModuleExtension;
}

std::string FixtureModulePath(const std::string& build) {
  return std::string(TEST_FIXTURE_DIR) + "/" + build + kModuleExtension;
}

std::string SoundLibraryPath(const std::string& variant) {
  return SoundStandInPath(SOUND_STANDIN_DIR, variant);
}

LoadedLibrary::LoadedLibrary(const std::string& path) : path_(path) {
  std::string error;
  handle_ = platform::OpenLibrary(path, &error);
  if (handle_ == nullptr)
    ADD_FAILURE() << "cannot load " << path << ": " << error;
  allocation_counter::WatchModule(handle_);
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) {
    EXPECT_TRUE(Unload()) << path_ << " stayed in memory after dlclose";
  }
}

void* LoadedLibrary::Symbol(const char* name) const {
  return platform::LibrarySymbol(handle_, name);
}

bool LoadedLibrary::Unload() {
  if (handle_ == nullptr) return true;
  platform::CloseLibrary(handle_);
  handle_ = nullptr;
  return !platform::IsLibraryLoaded(path_);
}

ZelvarModule::ZelvarModule(const std::string& path)
    : library_(path),
      init_(reinterpret_cast<VESSEL* (*)(OBJHANDLE, int)>(
          library_.Symbol("ovcInit"))),
      exit_(reinterpret_cast<void (*)(VESSEL*)>(library_.Symbol("ovcExit"))),
      version_(
          reinterpret_cast<int (*)()>(library_.Symbol("GetModuleVersion"))) {
  if (init_ == nullptr || exit_ == nullptr || version_ == nullptr) {
    ADD_FAILURE() << path << " lacks an entry point";
  }
}

VESSEL* ZelvarModule::Init(OBJHANDLE vessel, int flight_model) const {
  return init_(vessel, flight_model);
}
void ZelvarModule::Exit(VESSEL* vessel) const { exit_(vessel); }
int ZelvarModule::Version() const { return version_(); }

SoundLibrary::SoundLibrary(const std::string& variant)
    : library_(SoundLibraryPath(variant)) {}

std::vector<std::string> SoundLibrary::Calls() const {
  const auto count = reinterpret_cast<SoundStandInCallCountFn>(
      library_.Symbol("SoundStandInCallCount"));
  const auto describe = reinterpret_cast<SoundStandInDescribeCallFn>(
      library_.Symbol("SoundStandInDescribeCall"));
  std::vector<std::string> calls;
  for (int i = 0; i < count(); ++i) {
    char line[320];
    describe(i, line, sizeof line);
    calls.emplace_back(line);
  }
  return calls;
}

void SoundLibrary::Reset(int first_sound_id) const {
  reinterpret_cast<SoundStandInResetFn>(library_.Symbol("SoundStandInReset"))(
      first_sound_id);
}

namespace {

std::filesystem::path MakeWorkDirectory() {
  std::random_device random;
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

ZelvarTest::ZelvarTest(const std::string& deliverable)
    : previous_directory(std::filesystem::current_path()),
      work_directory(MakeWorkDirectory()),
      module((Installed(host), std::filesystem::current_path(work_directory),
              ModulePath(deliverable))) {}

ZelvarTest::~ZelvarTest() {
  for (VESSEL2* zelvar : vessels) module.Exit(zelvar);
  EXPECT_TRUE(module.library().Unload()) << "the module stayed in memory";
  orbiter_host::InstallHostBackend(nullptr);
  std::filesystem::current_path(previous_directory);
  std::filesystem::remove_all(work_directory);
}

VESSEL2* ZelvarTest::Construct(OBJHANDLE vessel, int flight_model) {
  auto* zelvar = static_cast<VESSEL2*>(module.Init(vessel, flight_model));
  vessels.push_back(zelvar);
  return zelvar;
}

void ZelvarTest::Destroy(VESSEL2* zelvar) {
  vessels.remove(zelvar);
  module.Exit(zelvar);
}

VESSEL2* ZelvarTest::NewZelvar(int flight_model) {
  OBJHANDLE vessel = host.NewVessel();
  host.Answers(vessel).flight_model = flight_model;
  VESSEL2* zelvar = Construct(vessel, flight_model);
  zelvar->clbkSetClassCaps(nullptr);
  zelvar->clbkPostCreation();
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
    if (call.text.rfind(prefix, 0) == 0) {
      return reinterpret_cast<AirfoilCoeffFunc>(const_cast<void*>(call.kept));
    }
  }
  return nullptr;
}

int ZelvarTest::Key(VESSEL2* zelvar, DWORD key, bool down) {
  char keyboard[256] = {};
  return zelvar->clbkConsumeBufferedKey(key, down, keyboard);
}

std::string ZelvarTest::SoundLog() const {
  std::ifstream log(work_directory / "OrbiterSound_Log.txt", std::ios::binary);
  std::stringstream text;
  text << log.rdbuf();
  return text.str();
}

::testing::AssertionResult SameCalls(const std::vector<std::string>& actual,
                                     const std::vector<std::string>& expected) {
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
