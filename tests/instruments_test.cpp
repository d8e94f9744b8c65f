// The cockpit instruments.
#include <cmath>

#include "tests/support/module_fixture.h"
#include "tests/support/recorded_states.h"
#include "vessel/angles.h"

namespace {

using ::testing::ElementsAre;

// One sixth written as a literal. Expected values are products with it, and x * kSixth can differ
// from x / 6.0 in the last bit, which the 1e-15 tolerance would notice.
const double kSixth = 0.16666666666666666;

class InstrumentsTest : public ZelvarTest {
 protected:
  InstrumentsTest() : zelvar(NewZelvar()) {}

  // Steps once and returns the single state recorded for anim. With no state it records a failure
  // and returns -99, so the caller's comparison fails too instead of reading an empty vector.
  double StateAfterStep(UINT anim) {
    host.Clear();
    Step(zelvar);
    const auto states = AnimationStates(host, anim);
    EXPECT_EQ(states.size(), 1u);
    return states.empty() ? -99.0 : states[0];
  }

  VESSEL2* zelvar;
};

TEST_F(InstrumentsTest, EachGaugeMapsItsValue) {
  struct Case {
    const char* name;
    void (*set)(orbiter_host::VesselAnswers&, orbiter_host::RecordingBackend&);
    UINT anim;
    double state;
  };
  using A = orbiter_host::VesselAnswers&;
  using H = orbiter_host::RecordingBackend&;
  // Horizon pitch and bank read (value + 3) / 6 clamped to [0, 1], so bank 1 gives 4/6 and ±pi
  // clamp to the ends. The compass reads heading × 0.16 + 0.001 with no wrap, so 6.28 gives about
  // 1.006. Airspeed reads 1 at 0 and 0.5 at 110, and clamps beyond.
  const Case cases[] = {
      {"level: pitch gauge", [](A, H) {}, kPitchGauge, 0.5},
      {"level: horizon roll", [](A, H) {}, kHorizonBank, 0.5},
      {"level: horizon pitch", [](A, H) {}, kHorizonPitch, 0.5},
      {"pitch 1.2: gauge", [](A a, H) { a.pitch = 1.2; }, kPitchGauge, 1.0},
      {"pitch 1.2: horizon", [](A a, H) { a.pitch = 1.2; }, kHorizonPitch,
       (1.2 + 3.0) * kSixth},
      {"pitch -1: gauge", [](A a, H) { a.pitch = -1.0; }, kPitchGauge, 0.0},
      {"pitch -4: horizon", [](A a, H) { a.pitch = -4.0; }, kHorizonPitch, 0.0},
      {"bank pi", [](A a, H) { a.bank = PI; }, kHorizonBank, 1.0},
      {"bank -pi", [](A a, H) { a.bank = -PI; }, kHorizonBank, 0.0},
      {"bank 1", [](A a, H) { a.bank = 1.0; }, kHorizonBank, 4.0 * kSixth},
      {"heading 0", [](A, H h) { h.focus_heading = 0.0; }, kCompass, 0.001},
      {"heading 6.28, past one turn", [](A, H h) { h.focus_heading = 6.28; },
       kCompass, 6.28 * 0.16 + 0.001},
      {"throttle 0.5", [](A a, H) { a.thruster_level = 0.5; }, kThrottle, 0.5},
      {"airspeed 0", [](A a, H) { a.airspeed = 0.0; }, kAirspeed, 1.0},
      {"airspeed 110", [](A a, H) { a.airspeed = 110.0; }, kAirspeed, 0.5},
      {"airspeed 300", [](A a, H) { a.airspeed = 300.0; }, kAirspeed, 0.0},
      {"airspeed -5", [](A a, H) { a.airspeed = -5.0; }, kAirspeed, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VESSEL2* fresh = NewZelvar();
    c.set(Answers(fresh), host);
    host.Clear();
    Step(fresh);
    const auto states = AnimationStates(host, c.anim);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_NEAR(states[0], c.state, 1e-15);
    Destroy(fresh);
    // The heading lives on the host, not the vessel, so it is reset for the next case.
    host.focus_heading = 0.0;
  }
}

TEST_F(InstrumentsTest, TheCompassKeepsItsHeadingWhenTheHostWritesNone) {
  host.focus_heading = 2.0;
  // This step shows heading 2.0. The next host answer writes nothing, and the gauge repeats 2.0 ×
  // 0.16 + 0.001.
  StateAfterStep(kCompass);
  host.writes_focus_heading = false;
  host.focus_heading = 5.0;
  EXPECT_EQ(StateAfterStep(kCompass), 2.0 * 0.16 + 0.001);
}

// The two altimeter needles: the counters follow the altitude one turn per
// step, so a new altitude shows after a few steps.
TEST_F(InstrumentsTest, AltimeterNeedles) {
  struct Case {
    const char* name;
    std::vector<double> altitudes;  // one per step
    std::vector<double> hundreds;
    std::vector<double> thousands;
  };
  // The hundreds needle reads altitude × 0.01 less a whole-turn count that moves by at most one
  // per step, after the reading. So 250 m shows 2.5, 1.5, 0.5, and 300.5 m first reads 3.005 − 2
  // and then 3.006 − 3. The thousands needle reads altitude × 0.001 at once. At or below sea level
  // the count stays at zero.
  const Case cases[] = {
      {"steady 250 m",
       {250, 250, 250, 250},
       {2.5, 1.5, 0.5, 0.5},
       {0.25, 0.25, 0.25, 0.25}},
      {"climbing through 300 m",
       {250, 250, 250, 300.5, 300.6},
       {2.5, 1.5, 0.5, 300.5 * 0.01 - 2.0, 300.6 * 0.01 - 3.0},
       {0.25, 0.25, 0.25, 0.3005, 0.3006}},
      {"descending through 200 m",
       {250, 250, 250, 199.5, 199.4},
       {2.5, 1.5, 0.5, 199.5 * 0.01 - 2.0, 199.4 * 0.01 - 1.0},
       {0.25, 0.25, 0.25, 0.1995, 0.1994}},
      {"a whole number of turns flickers between the ends",
       {200, 200, 200, 200, 200},
       {2.0, 1.0, 0.0, 1.0, 0.0},
       {0.2, 0.2, 0.2, 0.2, 0.2}},
      {"at or below sea level",
       {0, -50, -50},
       {0.0, -0.5, -0.5},
       {0.0, -0.05, -0.05}},
  };
  // A fresh vessel per case, so each case starts with a zero count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VESSEL2* fresh = NewZelvar();
    std::vector<double> hundreds, thousands;
    for (double altitude : c.altitudes) {
      Answers(fresh).altitude = altitude;
      host.Clear();
      Step(fresh);
      // at(0) throws if a step set no needle state, failing the case.
      hundreds.push_back(AnimationStates(host, kAltHundreds).at(0));
      thousands.push_back(AnimationStates(host, kAltThousands).at(0));
    }
    ASSERT_EQ(hundreds.size(), c.hundreds.size());
    for (std::size_t i = 0; i < hundreds.size(); ++i) {
      EXPECT_NEAR(hundreds[i], c.hundreds[i], 1e-12) << "step " << i;
      EXPECT_NEAR(thousands[i], c.thousands[i], 1e-12) << "step " << i;
    }
    Destroy(fresh);
  }
}

// Whatever the host answers - NaN, infinities, huge numbers - a step
// completes (the sanitizer run checks it does so cleanly).
TEST_F(InstrumentsTest, AnyHostValueIsSafe) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Every answer, the heading and the time acceleration take the same extreme value, and the gear
  // and canopy keys are pressed. Each round runs on the same vessel, so later rounds start from
  // the state the earlier ones left.
  for (double v : {nan, inf, -inf, 1e308, -1e308}) {
    SCOPED_TRACE(v);
    auto& a = Answers(zelvar);
    a.airspeed = a.altitude = a.pitch = a.bank = a.rudder_level =
        a.thruster_level = v;
    a.ground_contact = true;
    host.focus_heading = v;
    host.time_acceleration = v;
    Key(zelvar, OAPI_KEY_G);
    Key(zelvar, OAPI_KEY_0);
    Step(zelvar, 3);
  }
}

}  // namespace
