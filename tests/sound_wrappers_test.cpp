// The guarded calls into the sound library, driven directly: the bounds
// they enforce and the results they pass back.
#include <functional>

#include "sound/sound_binding.h"
#include "tests/support/module_fixture.h"

namespace {

class SoundWrappersTest : public ::testing::Test {
 protected:
  // Reset(0) followed by a binding with a non-null handle gives ID 0, and it makes the binding's
  // ID query the library's call 1. From then on, each call's number equals the length of the
  // record.
  SoundWrappersTest() {
    library.Reset(0);
    sound_id = ConnectToOrbiterSoundDLL3(reinterpret_cast<OBJHANDLE>(0x5000));
  }

  SoundLibrary library;
  int sound_id = -1;
};

TEST_F(SoundWrappersTest, RefuseArgumentsOutsideTheLibrarysRanges) {
  ASSERT_EQ(sound_id, 0);
  struct Case {
    const char* name;
    std::function<int()> call;
    bool passes;
  };
  // The cases sit on the edges the wrappers accept: IDs 0 to 59, waves 1 to 60, options 1 to 17,
  // and a non-null file for a stock replacement. One step past either edge is refused.
  const Case cases[] = {
      {"play, ID 59", [] { return SoundPlayWave(59, 1, 0, 255, 0); }, true},
      {"play, ID 60", [] { return SoundPlayWave(60, 1, 0, 255, 0); }, false},
      {"play, ID -1", [] { return SoundPlayWave(-1, 1, 0, 255, 0); }, false},
      {"play, wave 1", [] { return SoundPlayWave(0, 1, 0, 255, 0); }, true},
      {"play, wave 60", [] { return SoundPlayWave(0, 60, 0, 255, 0); }, true},
      {"play, wave 0", [] { return SoundPlayWave(0, 0, 0, 255, 0); }, false},
      {"play, wave 61", [] { return SoundPlayWave(0, 61, 0, 255, 0); }, false},
      {"play, wave -1", [] { return SoundPlayWave(0, -1, 0, 255, 0); }, false},
      {"load, wave 60", [] { return SoundLoadWave(0, 60, "a.wav", 4); }, true},
      {"load, wave 0", [] { return SoundLoadWave(0, 0, "a.wav", 4); }, false},
      {"load, ID 60", [] { return SoundLoadWave(60, 1, "a.wav", 4); }, false},
      {"option 1", [] { return SoundSetOption(0, 1, 0); }, true},
      {"option 17", [] { return SoundSetOption(59, 17, 0); }, true},
      {"option 0", [] { return SoundSetOption(0, 0, 0); }, false},
      {"option 18", [] { return SoundSetOption(0, 18, 0); }, false},
      {"option, ID -1", [] { return SoundSetOption(-1, 1, 0); }, false},
      {"stock", [] { return SoundReplaceStock(0, "e.wav", 10); }, true},
      {"stock, ID 60", [] { return SoundReplaceStock(60, "e.wav", 10); },
       false},
      {"stock, no file", [] { return SoundReplaceStock(0, nullptr, 10); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused call must leave the record unchanged and return 0, so the count is taken before
    // each call.
    const std::size_t before = library.Calls().size();
    const int result = c.call();
    const auto calls = library.Calls();
    if (c.passes) {
      // The stand-in answers with the number of the call.
      ASSERT_EQ(calls.size(), before + 1);
      // For example, the first case is the second recorded call, so it must return 2.
      EXPECT_EQ(result, static_cast<int>(calls.size()));
    } else {
      EXPECT_EQ(calls.size(), before);
      EXPECT_EQ(result, 0);
    }
  }
}

TEST_F(SoundWrappersTest, PassArgumentsOnInOrder) {
  // calls[0] is the binding's ID query from the constructor, so these four calls are numbers 2 to
  // 5, each with its arguments in their own positions.
  SoundPlayWave(7, 9, 1, 128, 2);
  SoundLoadWave(3, 4, "x.wav", 5);
  SoundSetOption(8, 12, 1);
  SoundReplaceStock(2, "y.wav", 11);
  const auto calls = library.Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1], "PlayVesselWaveOBSound3(7, 9, 1, 128, 2) = 2");
  EXPECT_EQ(calls[2], "LoadVesselWaveOBSound3(3, 4, \"x.wav\", 5) = 3");
  EXPECT_EQ(calls[3], "SoundOption3(8, 12, 1) = 4");
  EXPECT_EQ(calls[4], "ReplaceStockOBSound3(2, \"y.wav\", 11) = 5");
}

}  // namespace
