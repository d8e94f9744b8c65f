// The module frame: what the binaries export, what runs at load and unload,
// the module version, and construction and destruction of vessels.
#include <algorithm>
#include <cstdio>

#include "host/hosting/exported_symbols.h"
#include "host/process_wide/allocation_counter.h"
#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> DefinedExports(const std::string& path) {
  std::vector<std::string> names = hosting::ExportedSymbols(path);
  std::sort(names.begin(), names.end());
  return names;
}

class FrameTest : public ZelvarTest,
                  public ::testing::WithParamInterface<const char*> {
 protected:
  FrameTest() : ZelvarTest(GetParam()) {}
};

TEST_P(FrameTest, ExportsExactlyTheThreeEntryPoints) {
  EXPECT_THAT(DefinedExports(ModulePath(GetParam())),
              ElementsAre("GetModuleVersion", "ovcExit", "ovcInit"));
}

// A user copies the DLLs into a host installation that has nothing but
// Windows and the host: the C and C++ runtimes are linked in.
TEST(WindowsDllTest, NeedNothingBeyondWindowsAndTheHost) {
#if defined(_WIN32)
  auto needs = [](const std::string& path) {
    std::vector<std::string> names;
    for (std::string name : hosting::ImportedLibraries(path)) {
      for (char& c : name) c = static_cast<char>(std::tolower(c));
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(needs(ModulePath("Zelvar")),
            (V{"kernel32.dll", "msvcrt.dll", "orbiter_host.dll"}));
  EXPECT_EQ(needs(ModulePath("Zelvar1024")),
            (V{"kernel32.dll", "msvcrt.dll", "orbiter_host.dll"}));
  EXPECT_EQ(needs(SoundLibraryPath("OrbiterSound")),
            (V{"kernel32.dll", "msvcrt.dll"}));
#else
  GTEST_SKIP() << "Windows DLLs only";
#endif
}

TEST_P(FrameTest, RegistersWithTheHostWhileLoading) {
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].text, "InitLib(module)");
  EXPECT_EQ(host.calls()[0].kept, module.library().handle());
}

TEST_P(FrameTest, ConstructionLoadsTheFourMeshesInOrder) {
  host.Clear();
  OBJHANDLE vessel = host.NewVessel();
  Construct(vessel, 2);
  const std::string cockpit = GetParam() == std::string("Zelvar1024")
                                  ? "Q58\\Zelvar-Cpit-1024"
                                  : "Q58\\Zelvar-Cpit";
  std::vector<std::string> calls = host.Texts();
  calls.resize(std::min<std::size_t>(calls.size(), 5));
  EXPECT_TRUE(SameCalls(
      calls,
      {"VESSEL2(vessel#1, 2)",
       "oapiLoadMeshGlobal(\"Q58\\Zelvar\") = mesh \"Q58\\Zelvar\"",
       "oapiLoadMeshGlobal(\"" + cockpit + "\") = mesh \"" + cockpit + "\"",
       "oapiLoadMeshGlobal(\"Q58\\Zelvar-Prop\") = mesh "
       "\"Q58\\Zelvar-Prop\"",
       "oapiLoadMeshGlobal(\"Q58\\Zelvar-Prop-Blurred\") = mesh "
       "\"Q58\\Zelvar-Prop-Blurred\""}));
}

INSTANTIATE_TEST_SUITE_P(BothDeliverables, FrameTest,
                         ::testing::Values("Zelvar", "Zelvar1024"));

class ModuleFrameTest : public ZelvarTest {};

TEST_F(ModuleFrameTest, VersionComesFromTheReleaseDateOnceAndIsKept) {
  host.date_version = 60425;
  host.Clear();
  EXPECT_EQ(module.Version(), 60425);
  EXPECT_EQ(module.Version(), 60425);
  EXPECT_THAT(host.Texts(), ElementsAre("Date2Int(\"Apr 25 2006\") = 60425"));
}

TEST_F(ModuleFrameTest, VersionIsAskedAgainWhileTheHostAnswersZero) {
  host.date_version = 0;
  host.Clear();
  EXPECT_EQ(module.Version(), 0);
  host.date_version = 7;
  EXPECT_EQ(module.Version(), 7);
  EXPECT_EQ(module.Version(), 7);
  EXPECT_EQ(host.calls().size(), 2u);
}

TEST_F(ModuleFrameTest, ExitWithNullDoesNothing) {
  host.Clear();
  module.Exit(nullptr);
  EXPECT_THAT(host.Texts(), IsEmpty());
}

TEST_F(ModuleFrameTest, DestructionMakesNoHostCalls) {
  VESSEL2* zelvar = NewZelvar();
  Destroy(zelvar);
  EXPECT_THAT(host.Texts(), IsEmpty());
}

TEST_F(ModuleFrameTest, OutOfMemoryGivesTheHostNullAndConstructsNothing) {
  // A first vessel, so that what the runtime allocates once (Windows'
  // thread-local storage) is in place and the next allocation is ours.
  Destroy(NewZelvar());
  host.Clear();
  allocation_counter::FailNothrowAllocation(1);
  EXPECT_EQ(module.Init(host.NewVessel(), 1), nullptr);
  EXPECT_THAT(host.Texts(), IsEmpty());
}

// Without memory for its own horizon record the vessel is still made and
// flies; only the horizon's pitch component is missing.
TEST_F(ModuleFrameTest, WithoutItsHorizonRecordTheVesselStillFlies) {
  Destroy(NewZelvar());  // as above: the runtime's first allocations
  host.Clear();
  allocation_counter::FailNothrowAllocation(2);  // after the vessel itself
  auto* zelvar = static_cast<VESSEL2*>(module.Init(host.NewVessel(), 1));
  vessels.push_back(zelvar);
  ASSERT_NE(zelvar, nullptr);
  int components = 0;
  for (const std::string& call : host.Texts()) {
    components += call.rfind("AddAnimationComponent", 0) == 0;
  }
  EXPECT_EQ(components, 24);
  zelvar->clbkSetClassCaps(nullptr);
  zelvar->clbkPostCreation();
  Step(zelvar, 3);
}

TEST_F(ModuleFrameTest, AFreshLoadStartsFromFreshModuleState) {
  module.Version();
  ASSERT_TRUE(module.library().Unload());
  host.Clear();
  ZelvarModule reloaded(ModulePath("Zelvar"));
  reloaded.Version();
  EXPECT_THAT(host.Texts(), ElementsAre("InitLib(module)",
                                        "Date2Int(\"Apr 25 2006\") = 60425"));
  ASSERT_TRUE(reloaded.library().Unload());
}

TEST_F(ModuleFrameTest, UnloadCallsNoExitFunction) {
  host.Clear();
  ASSERT_TRUE(module.library().Unload());
  EXPECT_THAT(host.Texts(), IsEmpty());
}

// Builds of the module that do export exit functions show that the one
// found at load is called at unload, "ExitModule" before "opcDLLExit".
TEST(ExitFunction, TheOneFoundAtLoadRunsAtUnload) {
  struct Case {
    const char* build;
    const char* called;
  };
  for (const Case& c : {Case{"ZelvarExitModule", "ExitModule"},
                        Case{"ZelvarOpcDLLExit", "opcDLLExit"}}) {
    SCOPED_TRACE(c.build);
    orbiter_host::RecordingBackend host;
    orbiter_host::InstallHostBackend(&host);
    {
      ZelvarModule module(FixtureModulePath(c.build));
      host.Clear();
      EXPECT_TRUE(module.library().Unload());
    }
    orbiter_host::InstallHostBackend(nullptr);
    EXPECT_THAT(
        host.Texts(),
        ElementsAre("Date2Int(\"" + std::string(c.called) + "\") = 60425"));
  }
}

}  // namespace
