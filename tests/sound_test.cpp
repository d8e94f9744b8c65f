// The vessel's sound: binding to the sound library when the host has loaded
// it, the set-up and cues the library receives, and the sound log.
#include <filesystem>
#include <fstream>

#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The log is written in text mode: its lines end as the platform's do,
// and the test reads it byte for byte.
#if defined(_WIN32)
const std::string kEnd = "\r\n";
#else
const std::string kEnd = "\n";
#endif
// The header starts a log file; a later load of the module appends its entries below it without
// writing the header again.
const std::string kHeader = "Orbiter Sound Log Started" + kEnd +
                            "*****************************" + kEnd + kEnd;
const std::string kSeparator = "--------------------------------------" + kEnd;
const std::string kNotLoaded =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: Unable to connect to "
    "OrbiterSound 3.5 - not installed or activated";
const std::string kNullHandle =
    "ERR01= Vessel->ConnectToOrbiterSoundDLL3: A vessel passed a NULL handle "
    "to this function";
const std::string kMissingRoutines =
    "ERR02= ConnectToOrbiterSoundDLL3: Unable to find routines missing "
    "OrbiterSound3.5 ?";
const std::string kNoSoundId =
    "ERR03= unable to connect to GetMyID, Older OrbiterSound.dll ?";

// Each message is framed as the separator line, the message and a blank line, so a log of N
// messages reads as kHeader followed by N Entry blocks.
std::string Entry(const std::string& message) {
  return kSeparator + message + kEnd + kEnd;
}

// Formats the handle with %p so the expected GetVesselSoundID3 text matches the pointer text the
// library records.
std::string Pointer(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

// What the library sees when a vessel sets up its sounds; call numbers
// count from `first_call`.
std::vector<std::string> SoundSetUp(OBJHANDLE vessel, int id, int first_call) {
  const std::string i = std::to_string(id);
  int n = first_call;
  // next() pre-increments, so the ID query is call first_call and ReplaceStockOBSound3 is
  // first_call + 1; with first_call 1 the eleven calls run 1 to 11, and the vessel's first cue is
  // call 12.
  auto next = [&n] { return " = " + std::to_string(++n); };
  // The ID query's text ends in the ID it returns, not in a call number.
  std::vector<std::string> calls = {"GetVesselSoundID3(" + Pointer(vessel) +
                                    ") = " + i};
  calls.push_back("ReplaceStockOBSound3(" + i +
                  ", \"Sound\\Zelvar\\Zelvar-Eng.wav\", 10)" + next());
  for (const char* wave : {"1, \"Sound\\Zelvar\\Zelvar-Gear.wav\"",
                           "2, \"Sound\\Zelvar\\Zelvar-Canopy.wav\"",
                           "3, \"Sound\\Zelvar\\Zelvar-Start.wav\""}) {
    calls.push_back("LoadVesselWaveOBSound3(" + i + ", " + wave + ", 4)" +
                    next());
  }
  // ElementsAreArray compares in order, so these options must stay in the order the vessel sends
  // them.
  for (int option : {6, 1, 13, 14, 16, 17}) {
    calls.push_back("SoundOption3(" + i + ", " + std::to_string(option) +
                    ", 0)" + next());
  }
  return calls;
}

class SoundTest : public ZelvarTest {};

TEST_F(SoundTest, WithoutTheLibraryAVesselIsSilentAndLogsOnce) {
  VESSEL2* zelvar = NewZelvar();
  // Creating the vessel with no library loaded writes exactly one entry at once.
  EXPECT_EQ(SoundLog(), kHeader + Entry(kNotLoaded));
  // Commands still work.
  EXPECT_EQ(Key(zelvar, OAPI_KEY_G), 1);
  // The key press adds no entry; only the failed binding logs.
  EXPECT_EQ(SoundLog(), kHeader + Entry(kNotLoaded));
}

TEST_F(SoundTest, ALibraryLoadedByTheHostReceivesTheSetUpAndTheCues) {
  SoundLibrary library;
  VESSEL2* zelvar = NewZelvar();
  // The first vessel of a fresh library gets ID 0, and its set-up fills calls 1 to 11.
  std::vector<std::string> expected = SoundSetUp(Handle(zelvar), 0, 1);
  EXPECT_THAT(library.Calls(), ElementsAreArray(expected));

  Key(zelvar, OAPI_KEY_G);
  Key(zelvar, OAPI_KEY_0);
  Key(zelvar, OAPI_KEY_G);  // while the gear moves: plays again
  Key(zelvar, OAPI_KEY_J);  // refuel has no sound
  Answers(zelvar).airspeed = 0.4;
  Step(zelvar);  // the aircraft starts rolling: start cue
  // Cues follow press order: G gives wave 1, 0 gives wave 2, the second G gives wave 1 again, J
  // gives nothing, and the roll start gives wave 3, as calls 12 to 15.
  expected.push_back("PlayVesselWaveOBSound3(0, 1, 0, 255, 0) = 12");
  expected.push_back("PlayVesselWaveOBSound3(0, 2, 0, 255, 0) = 13");
  expected.push_back("PlayVesselWaveOBSound3(0, 1, 0, 255, 0) = 14");
  expected.push_back("PlayVesselWaveOBSound3(0, 3, 0, 255, 0) = 15");
  EXPECT_THAT(library.Calls(), ElementsAreArray(expected));
  // A successful binding writes no log file at all.
  EXPECT_FALSE(
      std::filesystem::exists(work_directory / "OrbiterSound_Log.txt"));
}

TEST_F(SoundTest, TwoVesselsEachSetUpTheirOwnSoundId) {
  SoundLibrary library;
  // Reset(41) makes the first ID handed out 41 and the next one 42.
  library.Reset(41);
  VESSEL2* first = NewZelvar();
  VESSEL2* second = NewZelvar();
  std::vector<std::string> expected = SoundSetUp(Handle(first), 41, 1);
  // The second set-up starts at call 12, right after the first vessel's eleven, so it runs 12 to
  // 22 and the two cues become 23 and 24.
  const auto more = SoundSetUp(Handle(second), 42, 12);
  expected.insert(expected.end(), more.begin(), more.end());
  Key(second, OAPI_KEY_G);
  Key(first, OAPI_KEY_0);
  expected.push_back("PlayVesselWaveOBSound3(42, 1, 0, 255, 0) = 23");
  expected.push_back("PlayVesselWaveOBSound3(41, 2, 0, 255, 0) = 24");
  EXPECT_THAT(library.Calls(), ElementsAreArray(expected));
}

TEST_F(SoundTest, AnIncompleteLibraryIsRefusedWithItsOwnMessage) {
  struct Case {
    const char* variant;
    std::string message;  // empty: binds
  };
  for (const Case& c : {Case{"OrbiterSound-NoVersion", ""},
                        Case{"OrbiterSound-NoStopWave", kMissingRoutines},
                        Case{"OrbiterSound-NoSoundID", kNoSoundId}}) {
    SCOPED_TRACE(c.variant);
    // The log is deleted in each round so each variant is judged only by its own message; a
    // missing log reads back as "".
    std::filesystem::remove(work_directory / "OrbiterSound_Log.txt");
    SoundLibrary library(c.variant);
    VESSEL2* zelvar = NewZelvar();
    Key(zelvar, OAPI_KEY_G);
    if (c.message.empty()) {
      // 12 is the eleven set-up calls plus the gear cue.
      EXPECT_EQ(library.Calls().size(), 12u);
      EXPECT_EQ(SoundLog(), "");
    } else {
      // A refused library receives not even the set-up calls.
      EXPECT_THAT(library.Calls(), IsEmpty());
      EXPECT_EQ(SoundLog(), kHeader + Entry(c.message));
    }
    // Each round destroys its vessel and releases its library before the next variant is loaded.
    Destroy(zelvar);
  }
}

TEST_F(SoundTest, ANullVesselHandleIsRefusedAndKeepsAnEarlierBinding) {
  SoundLibrary library;
  VESSEL2* bound = NewZelvar();
  // Runs the same callbacks NewZelvar would, but with a null vessel handle.
  VESSEL2* unnamed = Construct(nullptr);
  unnamed->clbkSetClassCaps(nullptr);
  unnamed->clbkPostCreation();
  EXPECT_EQ(SoundLog(), kHeader + Entry(kNullHandle));
  // The refusal leaves the first vessel's binding in place.
  EXPECT_EQ(library.Calls().size(), 11u);  // only the first vessel's set-up
  // The unbound vessel's key press reaches no library; the bound vessel's press adds call 12.
  Key(unnamed, OAPI_KEY_G);
  Key(bound, OAPI_KEY_G);
  EXPECT_EQ(library.Calls().back(),
            "PlayVesselWaveOBSound3(0, 1, 0, 255, 0) = 12");
  EXPECT_EQ(library.Calls().size(), 12u);
}

TEST_F(SoundTest, TheLogKeepsAtMostOneHundredAndOneMessagesPerLoad) {
  // Each vessel, created and destroyed with no library, logs one entry; of these 102 messages only
  // the first 101 are kept.
  for (int i = 0; i < 102; ++i) Destroy(NewZelvar());
  std::string expected = kHeader;
  for (int i = 0; i < 101; ++i) expected += Entry(kNotLoaded);
  EXPECT_EQ(SoundLog(), expected);
}

TEST_F(SoundTest, ALaterLoadAppendsToTheLogWithoutANewHeader) {
  Destroy(NewZelvar());
  // The module must really leave memory, so the load below runs its loading again.
  ASSERT_TRUE(module.library().Unload());
  {
    ZelvarModule reloaded(ModulePath("Zelvar"));
    OBJHANDLE vessel = host.NewVessel();
    // Calls Init, post-creation and Exit directly, because the fixture's helpers act only on
    // `module`.
    auto* zelvar = static_cast<VESSEL2*>(reloaded.Init(vessel, 1));
    zelvar->clbkPostCreation();
    reloaded.Exit(zelvar);
  }
  // Two entries under one header: the second load appended to the first load's file.
  EXPECT_EQ(SoundLog(), kHeader + Entry(kNotLoaded) + Entry(kNotLoaded));
}

// A log that can be neither opened nor created (here a folder stands in its
// place) costs the vessel nothing.
TEST_F(SoundTest, AnUnwritableLogIsSkipped) {
  // A folder at the log's path makes opening the log fail.
  std::filesystem::create_directory(work_directory / "OrbiterSound_Log.txt");
  VESSEL2* zelvar = NewZelvar();
  EXPECT_EQ(Key(zelvar, OAPI_KEY_G), 1);
  Step(zelvar);
  // The folder is left untouched.
  EXPECT_TRUE(
      std::filesystem::is_directory(work_directory / "OrbiterSound_Log.txt"));
}

}  // namespace
