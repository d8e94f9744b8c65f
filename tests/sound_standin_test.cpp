// The stand-in sound library's account of what it received, read as data:
// each call as a struct, and the file that replaces a stock sound.
#include "sound_standin/sound_standin.h"

#include <algorithm>
#include <cstring>

#include "host/hosting/exported_symbols.h"
#include "sound/orbiter_sound_api.h"
#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAreArray;

// The stand-in's exports, resolved in the library a test loaded.
struct StandIn {
  // Binds to the loaded library, so a StandIn must not outlive the SoundLibrary it came from.
  explicit StandIn(SoundLibrary& library) : library_(library.library()) {}

  template <typename Fn>
  Fn Get(const char* name) const {
    // The caller picks the function type, and nothing checks that it matches the export.
    return reinterpret_cast<Fn>(library_.Symbol(name));
  }
  int Count() const {
    return Get<SoundStandInCallCountFn>("SoundStandInCallCount")();
  }
  SoundStandInCall Call(int index) const {
    SoundStandInCall call;
    std::memset(&call, 0x5a, sizeof call);  // no field left as it was
    // Because of the fill, any field the library leaves unwritten shows up as a mismatch in
    // ExpectCall. The return value is ignored here and checked through get_call directly in the
    // kept-calls test.
    get_call(index, &call);
    return call;
  }
  std::vector<SoundStandInCall> Calls() const {
    std::vector<SoundStandInCall> calls;
    // Count is queried again on every pass.
    for (int i = 0; i < Count(); ++i) calls.push_back(Call(i));
    return calls;
  }
  // Reads the file that replaced stock sound code for sound_id. The check requires the result to
  // report found exactly when the name is non-empty.
  std::string Stock(int sound_id, int code) const {
    char file[SOUND_STANDIN_FILE_SIZE];
    const int found = stock(sound_id, code, file, sizeof file);
    EXPECT_EQ(found != 0, file[0] != '\0');
    return file;
  }

  // Declared before get_call and stock, whose initialisers call Get through it. Members initialise
  // in declaration order, so moving this below them would use an unbound reference.
  hosting::LoadedLibrary& library_;
  SoundStandInGetCallFn get_call =
      Get<SoundStandInGetCallFn>("SoundStandInGetCall");
  SoundStandInReplacedStockSoundFn stock =
      Get<SoundStandInReplacedStockSoundFn>("SoundStandInReplacedStockSound");
};

// The fields a test names; the rest must be empty.
struct Expected {
  // Fields are positional in brace lists. For a load, {function, name, 7, wave, file, n, 0, 4}
  // puts 4 in type. For a play, 0, 0, 0, 255, 0 fill stock_sound, type, loop, volume and extended.
  SoundStandInFunction function;
  const char* name;
  int sound_id;
  // Defaults expect zero or empty, so any field a test leaves out must be empty in the record.
  int wave = 0;
  const char* file = "";
  int result = 0;
  int stock_sound = 0;
  int type = 0;
  int loop = 0, volume = 0, extended = 0;
  int option = 0, value = 0;
};

// number is the 1-based call number. has_file and file_length follow from the expected name.
// frequency is always expected 0, so SetFrequency is checked field by field instead.
void ExpectCall(const SoundStandInCall& c, const Expected& e, int number) {
  SCOPED_TRACE(std::string(e.name) + " as call " + std::to_string(number));
  EXPECT_EQ(c.number, number);
  EXPECT_EQ(c.function, e.function);
  EXPECT_STREQ(c.function_name, e.name);
  EXPECT_EQ(c.sound_id, e.sound_id);
  EXPECT_EQ(c.wave, e.wave);
  EXPECT_STREQ(c.file, e.file);
  EXPECT_EQ(c.has_file, e.file[0] != '\0');
  EXPECT_EQ(c.file_length, static_cast<int>(std::strlen(e.file)));
  EXPECT_EQ(c.result, e.result);
  EXPECT_EQ(c.stock_sound, e.stock_sound);
  EXPECT_EQ(c.type, e.type);
  EXPECT_EQ(c.loop, e.loop);
  EXPECT_EQ(c.volume, e.volume);
  EXPECT_EQ(c.extended, e.extended);
  EXPECT_EQ(c.option, e.option);
  EXPECT_EQ(c.value, e.value);
  EXPECT_EQ(c.frequency, 0);
}

// Names as the module passes them, with backslash separators.
const char kEngine[] = "Sound\\Zelvar\\Zelvar-Eng.wav";
const char kGear[] = "Sound\\Zelvar\\Zelvar-Gear.wav";
const char kCanopy[] = "Sound\\Zelvar\\Zelvar-Canopy.wav";
const char kStart[] = "Sound\\Zelvar\\Zelvar-Start.wav";

class SoundStandInTest : public ZelvarTest {};

// What a host needs to play the Zelvar's sounds: which file each play
// sounds, and the engine sound in place of the stock one.
TEST_F(SoundStandInTest, TheVesselsSoundsReadAsData) {
  SoundLibrary library;
  // After Reset(7), the sound ID answered and carried by every call is 7.
  library.Reset(7);
  StandIn standin(library);
  VESSEL2* zelvar = NewZelvar();
  // G and 0 produce the gear and canopy plays, and the 0.4 m/s step plays the start cue, giving
  // three plays at the end.
  Key(zelvar, OAPI_KEY_G);
  Key(zelvar, OAPI_KEY_0);
  Answers(zelvar).airspeed = 0.4;
  Step(zelvar);  // starts rolling: the start cue

  using F = SoundStandInFunction;
  // Results here equal the call's number, so load results 3, 4 and 5 place the loads as calls 3 to
  // 5.
  auto load = [](int wave, const char* file, int n) {
    return Expected{F::SOUND_STANDIN_LOAD_WAVE,
                    "LoadVesselWaveOBSound3",
                    7,
                    wave,
                    file,
                    n,
                    0,
                    4};
  };
  auto play = [](int wave, const char* file, int n) {
    return Expected{F::SOUND_STANDIN_PLAY_WAVE,
                    "PlayVesselWaveOBSound3",
                    7,
                    wave,
                    file,
                    n,
                    0,
                    0,
                    0,
                    255,
                    0};
  };
  // GetVesselSoundID3 answers the ID, 7, rather than its number. ReplaceStockOBSound3 swaps stock
  // code 10 for the engine file and answers 2.
  std::vector<Expected> expected = {
      {F::SOUND_STANDIN_GET_VESSEL_SOUND_ID, "GetVesselSoundID3", 7, 0, "", 7},
      {F::SOUND_STANDIN_REPLACE_STOCK_SOUND, "ReplaceStockOBSound3", 7, 0,
       kEngine, 2, 10},
      load(1, kGear, 3),
      load(2, kCanopy, 4),
      load(3, kStart, 5)};
  int n = 6;
  // Option calls 6 to 11, in the order the module sets them.
  for (int option : {6, 1, 13, 14, 16, 17}) {
    Expected e{F::SOUND_STANDIN_SOUND_OPTION, "SoundOption3", 7, 0, "", n++};
    e.option = option;
    expected.push_back(e);
  }
  expected.push_back(play(1, kGear, 12));
  expected.push_back(play(2, kCanopy, 13));
  expected.push_back(play(3, kStart, 14));

  const auto calls = standin.Calls();
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < calls.size(); ++i) {
    ExpectCall(calls[i], expected[i], static_cast<int>(i) + 1);
  }
  // Only the ID request carries the vessel handle; the stock replacement carries null.
  EXPECT_EQ(calls[0].vessel, static_cast<const void*>(Handle(zelvar)));
  EXPECT_EQ(calls[1].vessel, nullptr);

  // The replacement is keyed by both sound ID and stock code.
  EXPECT_EQ(standin.Stock(7, 10), kEngine);
  EXPECT_EQ(standin.Stock(8, 10), "");  // another vessel's
  EXPECT_EQ(standin.Stock(7, 11), "");  // another stock sound
}

// Every export, called directly, with what the module never passes.
TEST_F(SoundStandInTest, EveryFunctionReadsAsData) {
  SoundLibrary library;
  library.Reset(0);
  StandIn s(library);
  // Longer than the record's file field.
  const std::string long_name(300, 'x');
  using F = SoundStandInFunction;

  // A null name loads nothing, so the record shows no file.
  s.Get<LoadVesselWaveOBSound3Fn>("LoadVesselWaveOBSound3")(5, 9, nullptr, 2);
  s.Get<PlayVesselWaveOBSound3Fn>("PlayVesselWaveOBSound3")(5, 9, 1, 10, 1);
  // Loading a.wav for ID 5, wave 9 is what lets the exclusive play below show that file; this
  // call's own record is not checked.
  s.Get<LoadVesselWaveOBSound3Fn>("LoadVesselWaveOBSound3")(5, 9, "a.wav", 2);
  s.Get<PlayVesselExclusiveWaveOBSound3Fn>("PlayVesselExclusiveWaveOBSound3")(
      5, 9, 1, 20, 0);
  s.Get<PlayVesselWaveOBSound3Fn>("PlayVesselWaveOBSound3")(6, 9, 0, 0, 0);
  s.Get<StopVesselWave3Fn>("StopVesselWave3")(5, 9);
  s.Get<IsPlayingVesselWave3Fn>("IsPlayingVesselWave3")(5, 9);
  s.Get<IsPlayingRadioVesselWaveFn>("IsPlayingRadioVesselWave")(5);
  // Only SetFrequency fills frequency.
  s.Get<SetFrequencyFn>("SetFrequency")(5, 9, 22050);
  s.Get<ReplaceStockOBSound3Fn>("ReplaceStockOBSound3")(5, nullptr, 10);
  s.Get<ReplaceStockOBSound3Fn>("ReplaceStockOBSound3")(5, long_name.c_str(),
                                                        12);
  // The version call carries sound ID -1.
  s.Get<GetVersionOBSound3Fn>("GetVersionOBSound3")();

  const auto calls = s.Calls();
  ASSERT_EQ(calls.size(), 12u);
  ExpectCall(
      calls[0],
      {F::SOUND_STANDIN_LOAD_WAVE, "LoadVesselWaveOBSound3", 5, 9, "", 1, 0, 2},
      1);
  // Played before any file was loaded: no file.
  ExpectCall(calls[1],
             {F::SOUND_STANDIN_PLAY_WAVE, "PlayVesselWaveOBSound3", 5, 9, "", 2,
              0, 0, 1, 10, 1},
             2);
  ExpectCall(
      calls[3],
      {F::SOUND_STANDIN_PLAY_EXCLUSIVE_WAVE, "PlayVesselExclusiveWaveOBSound3",
       5, 9, "a.wav", 4, 0, 0, 1, 20, 0},
      4);
  // Wave 9 of another sound ID has no file.
  ExpectCall(
      calls[4],
      {F::SOUND_STANDIN_PLAY_WAVE, "PlayVesselWaveOBSound3", 6, 9, "", 5}, 5);
  ExpectCall(calls[5],
             {F::SOUND_STANDIN_STOP_WAVE, "StopVesselWave3", 5, 9, "", 6}, 6);
  ExpectCall(
      calls[6],
      {F::SOUND_STANDIN_IS_PLAYING_WAVE, "IsPlayingVesselWave3", 5, 9, "", 0},
      7);
  ExpectCall(calls[7],
             {F::SOUND_STANDIN_IS_PLAYING_RADIO, "IsPlayingRadioVesselWave", 5,
              0, "", 0},
             8);
  EXPECT_EQ(calls[8].function, F::SOUND_STANDIN_SET_FREQUENCY);
  EXPECT_EQ(calls[8].wave, 9);
  EXPECT_EQ(calls[8].frequency, 22050);
  ExpectCall(calls[9],
             {F::SOUND_STANDIN_REPLACE_STOCK_SOUND, "ReplaceStockOBSound3", 5,
              0, "", 10, 10},
             10);
  // A name too long for the record is cut, and says how long it was.
  EXPECT_EQ(calls[10].file, long_name.substr(0, SOUND_STANDIN_FILE_SIZE - 1));
  // file_length keeps the true 300 and has_file stays 1, though the name was cut to
  // SOUND_STANDIN_FILE_SIZE - 1 characters.
  EXPECT_EQ(calls[10].file_length, 300);
  EXPECT_EQ(calls[10].has_file, 1);
  ExpectCall(
      calls[11],
      {F::SOUND_STANDIN_GET_VERSION, "GetVersionOBSound3", -1, 0, "", 350}, 12);

  // A null name replaces nothing a host could play.
  EXPECT_EQ(s.Stock(5, 10), "");
  // The text and the data tell the same call.
  EXPECT_EQ(library.Calls()[3],
            "PlayVesselExclusiveWaveOBSound3(5, 9, 1, 20, 0) = 4");
  // A null name is written as "(null)" in the text record.
  EXPECT_EQ(library.Calls()[9], "ReplaceStockOBSound3(5, \"(null)\", 10) = 10");
}

TEST_F(SoundStandInTest, CallsNotKeptReadAsEmpty) {
  SoundLibrary library;
  library.Reset(0);
  StandIn s(library);
  const auto play = s.Get<PlayVesselWaveOBSound3Fn>("PlayVesselWaveOBSound3");
  const auto replace = s.Get<ReplaceStockOBSound3Fn>("ReplaceStockOBSound3");
  replace(0, "engine.wav", 10);
  // 4100 plays after one replacement: 4101 calls are counted, but index 4095 (number 4096) is the
  // last one kept.
  for (int i = 0; i < 4100; ++i) play(0, 1, 0, 255, 0);
  EXPECT_EQ(s.Count(), 4101);
  EXPECT_EQ(s.Call(4095).number, 4096);
  // Indices that are negative or past what was kept return 0 and zero the whole record despite the
  // 0x5a fill.
  for (int index : {-1, 4096, 4100, 5000}) {
    SCOPED_TRACE(index);
    SoundStandInCall call;
    std::memset(&call, 0x5a, sizeof call);
    EXPECT_EQ(s.get_call(index, &call), 0);
    EXPECT_EQ(call.number, 0);
    EXPECT_EQ(call.function, 0);
    EXPECT_STREQ(call.file, "");
  }
  // A null output pointer is answered with 0.
  EXPECT_EQ(s.get_call(0, nullptr), 0);
  // The engine sound outlives the record of the call that set it...
  EXPECT_EQ(s.Stock(0, 10), "engine.wav");
  char small[4];
  // A buffer of four holds three characters and the terminator, "eng", and still reports found.
  EXPECT_EQ(s.stock(0, 10, small, sizeof small), 1);
  EXPECT_STREQ(small, "eng");
  // With no buffer, the lookup reports not found.
  EXPECT_EQ(s.stock(0, 10, nullptr, 8), 0);
  // ...but not a reset.
  library.Reset(0);
  EXPECT_EQ(s.Stock(0, 10), "");
  EXPECT_EQ(s.Count(), 0);
}

// Each build of the stand-in exports the library's functions, less the one
// it is built without, and all of its own.
TEST(SoundStandInExportsTest, EachVariantLacksOnlyItsOmission) {
  // Each expected list is these eleven names less the omitted one, plus the five own exports. Both
  // sides are sorted, so export order does not matter.
  const std::vector<std::string> library = {"GetVersionOBSound3",
                                            "GetVesselSoundID3",
                                            "IsPlayingRadioVesselWave",
                                            "IsPlayingVesselWave3",
                                            "LoadVesselWaveOBSound3",
                                            "PlayVesselExclusiveWaveOBSound3",
                                            "PlayVesselWaveOBSound3",
                                            "ReplaceStockOBSound3",
                                            "SetFrequency",
                                            "SoundOption3",
                                            "StopVesselWave3"};
  const std::vector<std::string> own = {
      "SoundStandInCallCount", "SoundStandInDescribeCall",
      "SoundStandInGetCall", "SoundStandInReplacedStockSound",
      "SoundStandInReset"};
  struct Variant {
    const char* name;
    const char* omitted;
  };
  for (const Variant& v :
       {Variant{"OrbiterSound", ""},
        Variant{"OrbiterSound-NoVersion", "GetVersionOBSound3"},
        Variant{"OrbiterSound-NoStopWave", "StopVesselWave3"},
        Variant{"OrbiterSound-NoSoundID", "GetVesselSoundID3"}}) {
    SCOPED_TRACE(v.name);
    std::vector<std::string> expected = own;
    for (const std::string& name : library) {
      // An empty omission removes nothing, because no name is empty.
      if (name != v.omitted) expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> exported =
        hosting::ExportedSymbols(SoundLibraryPath(v.name));
    std::sort(exported.begin(), exported.end());
    EXPECT_THAT(exported, ElementsAreArray(expected));
  }
}

}  // namespace
