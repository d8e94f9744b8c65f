// Steering on the ground, the nose wheel and the main wheels.
#include "tests/support/module_fixture.h"
#include "tests/support/recorded_states.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class GroundHandlingTest : public ZelvarTest {
 protected:
  GroundHandlingTest() : zelvar(NewZelvar()) {}

  // Keeps only the recorded host calls whose text begins with AddForce, in call order; rfind at
  // position 0 is a prefix test.
  std::vector<std::string> Forces() {
    std::vector<std::string> forces;
    for (const std::string& call : host.Texts()) {
      if (call.rfind("AddForce", 0) == 0) forces.push_back(call);
    }
    return forces;
  }

  VESSEL2* zelvar;
};

// The couple is two opposite x forces at z = ±0.75, proportional to airspeed. At rudder 0.5 it is
// 6660000 at 40 m/s and 10822500 at 65 m/s, that is 166500 per m/s. 65 m/s is the last speed with
// a couple, and time acceleration 10 leaves the force unscaled.
TEST_F(GroundHandlingTest, TheRudderYawsTheAircraftWithACouple) {
  struct Case {
    const char* name;
    bool ground;
    double airspeed;
    double time_acceleration;
    std::vector<std::string> forces;
  };
  const Case cases[] = {
      {"40 m/s, rudder 0.5",
       true,
       40.0,
       1.0,
       {"AddForce((6660000, 0, 0), (0, 0, 0.75))",
        "AddForce((-6660000, 0, 0), (0, 0, -0.75))"}},
      {"at 65 m/s",
       true,
       65.0,
       1.0,
       {"AddForce((10822500, 0, 0), (0, 0, 0.75))",
        "AddForce((-10822500, 0, 0), (0, 0, -0.75))"}},
      {"just above 65 m/s", true, 65.000001, 1.0, {}},
      {"airborne", false, 40.0, 1.0, {}},
      {"time acceleration 10",
       true,
       40.0,
       10.0,
       {"AddForce((6660000, 0, 0), (0, 0, 0.75))",
        "AddForce((-6660000, 0, 0), (0, 0, -0.75))"}},
  };
  // The rudder stays at 0.5 throughout. Every case sets contact and airspeed on the same vessel
  // and clears the record, so only its own step is compared.
  Answers(zelvar).rudder_level = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(zelvar).ground_contact = c.ground;
    Answers(zelvar).airspeed = c.airspeed;
    host.time_acceleration = c.time_acceleration;
    host.Clear();
    Step(zelvar);
    EXPECT_EQ(Forces(), c.forces);
  }
}

// The cap lowers a high factor before the steering reads it, so the couple
// still applies; on a host that keeps its high factor the couple is
// withheld, though the rudder and airspeed are still read.
TEST_F(GroundHandlingTest, NoCoupleAboveTheTimeAccelerationLimit) {
  Answers(zelvar).ground_contact = true;
  Answers(zelvar).airspeed = 40.0;
  host.time_acceleration = 50.0;
  host.Clear();
  Step(zelvar);
  EXPECT_EQ(host.Texts()[1], "oapiSetTimeAcceleration(10)");
  EXPECT_EQ(Forces().size(), 2u);

  host.keeps_time_acceleration = true;
  host.time_acceleration = 50.0;
  host.Clear();
  Step(zelvar);
  EXPECT_TRUE(Forces().empty());
  const auto calls = host.Texts();
  // Within the step the steering reads the rudder (control surface 1), then airspeed, then time
  // acceleration, in that order.
  const auto steering =
      std::find(calls.begin(), calls.end(), "GetControlSurfaceLevel(1) = 0");
  ASSERT_NE(steering, calls.end());
  EXPECT_EQ(*(steering + 1), "GetAirspeed() = 40");
  EXPECT_EQ(*(steering + 2), "oapiGetTimeAcceleration() = 50");
}

// The spin per step is airspeed / 300: 1.5 m/s adds 0.005, and 45 m/s adds 0.1, the same as 30
// m/s. At 0 m/s no wheel state is set.
TEST_F(GroundHandlingTest, MainWheelsSpinWithAirspeedAndShowOnlyWhenRolling) {
  auto& a = Answers(zelvar);
  a.ground_contact = true;
  struct Case {
    const char* name;
    double airspeed;
    std::vector<double> states;  // over two steps
  };
  // Each case starts where the one before left wheel_rot.
  const Case cases[] = {
      {"45 m/s turns like 30 m/s", 45.0, {0.1, 0.2}},
      {"standing still", 0.0, {}},
      {"1.5 m/s", 1.5, {0.2 + 1.5 / 300, 0.2 + 1.5 / 300 + 1.5 / 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a.airspeed = c.airspeed;
    host.Clear();
    Step(zelvar, 2);
    const auto states = AnimationStates(host, kWheels);
    ASSERT_EQ(states.size(), c.states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
      EXPECT_NEAR(states[i], c.states[i], 1e-15);
    }
  }
}

// At 30 m/s each step adds 0.1. Ten such sums stay just under 1.0 and the eleventh shows about
// 1.1. The next shows exactly 0.1, not 0.2, so the value restarts from zero rather than carrying
// what was past the turn.
TEST_F(GroundHandlingTest, WheelRotationWrapsAfterPassingOneTurn) {
  Answers(zelvar).ground_contact = true;
  Answers(zelvar).airspeed = 30.0;
  host.Clear();
  Step(zelvar, 12);
  const auto states = AnimationStates(host, kWheels);
  ASSERT_EQ(states.size(), 12u);
  EXPECT_LT(states[9], 1.0);
  EXPECT_GT(states[10], 1.0);  // shown past the turn for one step
  EXPECT_LT(states[10], 1.1 + 1e-12);
  EXPECT_EQ(states[11], 0.1);  // the excess is dropped
  // At rest a value past the turn is still reset.
  Step(zelvar, 10);
  ASSERT_GT(AnimationStates(host, kWheels).back(), 1.0);
  // A step at rest sets no wheel state but still resets the value that is past 1.0.
  Answers(zelvar).airspeed = 0.0;
  Step(zelvar);
  Answers(zelvar).airspeed = 30.0;
  host.Clear();
  Step(zelvar);
  EXPECT_THAT(AnimationStates(host, kWheels), ElementsAre(0.1));
}

// Three unseen steps at 30 m/s still advance the rotation to 0.3, so the first step on the ground
// shows 0.4.
TEST_F(GroundHandlingTest, WheelsTurnUnseenInFlightAndShowAtTouchdown) {
  Answers(zelvar).airspeed = 30.0;
  host.Clear();
  Step(zelvar, 3);
  EXPECT_THAT(AnimationStates(host, kWheels), IsEmpty());
  Answers(zelvar).ground_contact = true;
  host.Clear();
  Step(zelvar);
  ASSERT_EQ(AnimationStates(host, kWheels).size(), 1u);
  EXPECT_NEAR(AnimationStates(host, kWheels)[0], 0.4, 1e-15);
}

TEST_F(GroundHandlingTest, PartlyRetractedOnTheGroundTheNoseWheelCentres) {
  Answers(zelvar).ground_contact = true;
  Answers(zelvar).airspeed = 10.0;
  Answers(zelvar).rudder_level = 1.0;
  Key(zelvar, OAPI_KEY_G);
  // These 119 steps plus the watched one bring the gear to 120 × 0.0025 = 0.3.
  Step(zelvar, 119);
  host.Clear();
  Step(zelvar);  // gear at 0.3
  // Full right rudder still leaves the nose wheel at 0.5 and hides the main wheels, while the
  // rudder couple is applied.
  EXPECT_THAT(AnimationStates(host, kNoseSteer), ElementsAre(0.5));
  EXPECT_THAT(AnimationStates(host, kWheels), IsEmpty());
  EXPECT_EQ(Forces().size(), 2u);
}

// On the ground the steer state is (rudder + 1) / 2, even standing still: -1 gives 0, 1 gives 1
// and 0.5 gives 0.75. Airborne above 0.6 m/s it is centred at 0.5; airborne at exactly 0.6 m/s it
// is not set.
TEST_F(GroundHandlingTest,
       TheNoseWheelSteersWithTheRudderOnlyGearDownOnTheGround) {
  struct Case {
    const char* name;
    bool ground;
    double airspeed;
    double rudder;
    std::vector<double> states;
  };
  const Case cases[] = {
      {"ground, full left", true, 5.0, -1.0, {0.0}},
      {"ground, full right", true, 5.0, 1.0, {1.0}},
      {"ground, standing, half right", true, 0.0, 0.5, {0.75}},
      {"airborne above 0.6 m/s", false, 0.61, 1.0, {0.5}},
      {"airborne at 0.6 m/s", false, 0.6, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(zelvar).ground_contact = c.ground;
    Answers(zelvar).airspeed = c.airspeed;
    Answers(zelvar).rudder_level = c.rudder;
    host.Clear();
    Step(zelvar);
    EXPECT_EQ(AnimationStates(host, kNoseSteer), c.states);
  }
}

// After the full 401-step gear travel, a step in the air at 50 m/s sets no nose steer state.
TEST_F(GroundHandlingTest, AirborneWithTheGearUpTheNoseWheelIsLeftAlone) {
  Answers(zelvar).airspeed = 50.0;
  Key(zelvar, OAPI_KEY_G);
  Step(zelvar, 401);
  host.Clear();
  Step(zelvar);
  EXPECT_THAT(AnimationStates(host, kNoseSteer), IsEmpty());
}

}  // namespace
