// Nose gear, canopy and refuel, and the keys that command them.
#include "tests/support/module_fixture.h"
#include "tests/support/recorded_states.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GearCanopyTest : public ZelvarTest {
 protected:
  GearCanopyTest() : zelvar(NewZelvar()) {}

  VESSEL2* zelvar;
};

// The gear moves 0.0025 a step and the canopy 0.003. On paper 400 × 0.0025 is 1.0, but the double
// sum falls just short, so the gear needs a 401st step that is clamped onto the end; 1 / 0.003 ≈
// 333.3 gives the canopy 334 steps.
TEST_F(GearCanopyTest, AFullTravelTakes401StepsForTheGearAnd334ForTheCanopy) {
  struct Case {
    const char* name;
    DWORD key;
    UINT anim;
    int steps;
  };
  for (const Case& c : {Case{"gear", OAPI_KEY_G, kNoseGear, 401},
                        Case{"canopy", OAPI_KEY_0, kCanopy, 334}}) {
    SCOPED_TRACE(c.name);
    for (double end : {1.0, 0.0}) {
      Key(zelvar, c.key);
      // Five extra steps are watched, so a count of exactly c.steps shows that nothing is set once
      // the end is reached.
      const auto states = StepAndWatch(zelvar, c.anim, c.steps + 5);
      ASSERT_EQ(states.size(), static_cast<std::size_t>(c.steps));
      EXPECT_EQ(states.back(), end);  // clamped exactly onto the end
      EXPECT_NE(states[states.size() - 2], end);
    }
  }
}

TEST_F(GearCanopyTest, TheNosePointFollowsTheGearToItsEnd) {
  Key(zelvar, OAPI_KEY_G);
  Step(zelvar, 400);
  double just_short = 0.0;
  for (int i = 0; i < 400; ++i) just_short += 0.0025;
  ASSERT_LT(just_short, 1.0);
  host.Clear();
  Step(zelvar);  // the 401st: reaches the end
  // The nose touchdown height is the gear state less 1.594001; the step that reaches the end
  // places it twice, first at the position before clamping and then at 1.0.
  EXPECT_THAT(NoseTouchdownHeights(host),
              ElementsAre(just_short - 1.594001, 1.0 - 1.594001));
  EXPECT_THAT(AnimationStates(host, kNoseGear), ElementsAre(1.0));
  host.Clear();
  Step(zelvar);  // idle: placed once, not animated
  EXPECT_THAT(NoseTouchdownHeights(host), ElementsAre(1.0 - 1.594001));
  EXPECT_THAT(AnimationStates(host, kNoseGear), IsEmpty());
}

// 120 × 0.0025 = 0.3, and a further 160 steps reach 0.7, so the presses land on either side of
// 0.5.
TEST_F(GearCanopyTest, AKeyChoosesTheDirectionFromThePositionAlone) {
  // Rising: a press before the middle keeps it rising, one past it lowers.
  Key(zelvar, OAPI_KEY_G);
  Step(zelvar, 120);  // 0.3
  Key(zelvar, OAPI_KEY_G);
  auto states = StepAndWatch(zelvar, kNoseGear, 160);  // on to 0.7
  EXPECT_GT(states.back(), states.front());
  Key(zelvar, OAPI_KEY_G);
  states = StepAndWatch(zelvar, kNoseGear, 2);
  EXPECT_LT(states[1], states[0]);
  // Lowering above the middle keeps lowering.
  Key(zelvar, OAPI_KEY_G);
  states = StepAndWatch(zelvar, kNoseGear, 2);
  EXPECT_LT(states[1], states[0]);

  // The canopy: opening at 0.6, the 0 key closes it from there.
  Key(zelvar, OAPI_KEY_0);
  // 200 × 0.003 opens the canopy to 0.6; the one step after the press then sets it once, to 0.597.
  Step(zelvar, 200);
  Key(zelvar, OAPI_KEY_0);
  states = StepAndWatch(zelvar, kCanopy);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_NEAR(states[0], 0.6 - 0.003, 1e-12);
}

// Both keys are pressed before a single step. Within that step the gear (animation 1) is set
// before the canopy (animation 16).
TEST_F(GearCanopyTest, GearAndCanopyPressedTogetherMoveInTheNextStep) {
  Key(zelvar, OAPI_KEY_0);
  Key(zelvar, OAPI_KEY_G);
  host.Clear();
  Step(zelvar);
  const auto calls = host.Texts();
  const auto gear =
      std::find(calls.begin(), calls.end(), "SetAnimation(1, 0.0025)");
  const auto canopy =
      std::find(calls.begin(), calls.end(), "SetAnimation(16, 0.003)");
  ASSERT_NE(gear, calls.end());
  ASSERT_NE(canopy, calls.end());
  EXPECT_LT(gear, canopy);
}

// A fresh vessel per case keeps an earlier press from moving anything. Whatever a key does must
// show in the one following step as gear or canopy motion or a SetFuelMass call, and only when the
// key was consumed.
TEST_F(GearCanopyTest, KeysAreConsumedOnlyWhenPressed) {
  struct Case {
    const char* name;
    DWORD key;
    bool down;
    int consumed;
  };
  const Case cases[] = {
      {"G down", OAPI_KEY_G, true, 1},    {"G up", OAPI_KEY_G, false, 0},
      {"0 down", OAPI_KEY_0, true, 1},    {"0 up", OAPI_KEY_0, false, 0},
      {"J down", OAPI_KEY_J, true, 1},    {"J up", OAPI_KEY_J, false, 0},
      {"H down", OAPI_KEY_H, true, 0},    {"scan code 0", 0, true, 0},
      {"huge code", 0xFFFFFFFF, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VESSEL2* fresh = NewZelvar();
    EXPECT_EQ(Key(fresh, c.key, c.down), c.consumed);
    host.Clear();
    Step(fresh);
    const bool acted = !AnimationStates(host, kNoseGear).empty() ||
                       !AnimationStates(host, kCanopy).empty() ||
                       CountCalls(host, "SetFuelMass") > 0;
    EXPECT_EQ(acted, c.consumed == 1);
    Destroy(fresh);
  }
}

TEST_F(GearCanopyTest, ModifierKeysChangeNothing) {
  // Scan codes 0x2A, 0x1D and 0x38 are marked down with the high bit. The G press still returns 1,
  // and the first step moves the gear by the plain 0.0025.
  char keyboard[256] = {};
  keyboard[0x2A] = keyboard[0x1D] = keyboard[0x38] =
      '\x80';  // shift, ctrl, alt
  EXPECT_EQ(zelvar->clbkConsumeBufferedKey(OAPI_KEY_G, true, keyboard), 1);
  EXPECT_EQ(StepAndWatch(zelvar, kNoseGear), std::vector<double>{0.0025});
}

// Two presses before stepping give one refuel of 10000 over three steps, so requests do not add
// up. A third press on the already full tank still refuels once.
TEST_F(GearCanopyTest, OneRefuelPerRequestWhateverTheTankHolds) {
  EXPECT_EQ(Key(zelvar, OAPI_KEY_J), 1);
  EXPECT_EQ(Key(zelvar, OAPI_KEY_J), 1);
  host.Clear();
  Step(zelvar, 3);
  EXPECT_EQ(CountCalls(host, "SetFuelMass(10000)"), 1);
  Key(zelvar, OAPI_KEY_J);  // a full tank is refilled all the same
  host.Clear();
  Step(zelvar);
  EXPECT_EQ(CountCalls(host, "SetFuelMass(10000)"), 1);
}

}  // namespace
