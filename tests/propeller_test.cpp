// The propeller's mesh and rotation, the held group scale, and the start
// cue.
#include "tests/support/module_fixture.h"
#include "tests/support/recorded_states.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test gets its own freshly made Zelvar.
class PropellerTest : public ZelvarTest {
 protected:
  PropellerTest() : zelvar(NewZelvar()) {}

  VESSEL2* zelvar;
};

// The threshold is strict: 1.0 m/s keeps the sharp mesh and 1.000001 blurs it. The same vessel
// serves every case, and each step inserts the mesh afresh.
TEST_F(PropellerTest, BlurredAboveOneMetrePerSecond) {
  struct Case {
    double airspeed;
    const char* mesh;
  };
  const Case cases[] = {
      {0.0,
       "InsertMesh(mesh \"Q58\\Zelvar-Prop\", 2, (-0.01903685, 0.1247745, "
       "-2.85)) = 2"},
      {1.0,
       "InsertMesh(mesh \"Q58\\Zelvar-Prop\", 2, (-0.01903685, 0.1247745, "
       "-2.85)) = 2"},
      {1.000001,
       "InsertMesh(mesh \"Q58\\Zelvar-Prop-Blurred\", 2, (-0.01903685, "
       "0.1247745, -3.45)) = 2"},
      {150.0,
       "InsertMesh(mesh \"Q58\\Zelvar-Prop-Blurred\", 2, (-0.01903685, "
       "0.1247745, -3.45)) = 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.airspeed);
    Answers(zelvar).airspeed = c.airspeed;
    host.Clear();
    Step(zelvar);
    const auto calls = host.Texts();
    const auto insert = std::find(calls.begin(), calls.end(), c.mesh);
    ASSERT_NE(insert, calls.end());
    // The visibility mode follows the insertion at once.
    EXPECT_EQ(*(insert + 1), "SetMeshVisibilityMode(2, 3)");
    // Exactly one insertion per step.
    EXPECT_EQ(CountCalls(host, "InsertMesh"), 1);
  }
}

// At level 0.1 with no airspeed, the state rises 0.1 a step. The eleventh step passes 1.0 and the
// twelfth is exactly 0.1 again, a period of eleven.
TEST_F(PropellerTest, UnderPowerItTurnsATenthAStepAndWrapsEveryEleven) {
  Answers(zelvar).thruster_level = 0.1;
  const auto states = StepAndWatch(zelvar, kProp, 12);
  ASSERT_EQ(states.size(), 12u);
  EXPECT_EQ(states[0], 0.1);
  EXPECT_LT(states[9], 1.0);
  EXPECT_GT(states[10], 1.0);
  EXPECT_EQ(states[11], 0.1);
  // Standing still: the sharp mesh all along.
  EXPECT_EQ(CountCalls(host, "InsertMesh(mesh \"Q58\\Zelvar-Prop\""), 12);
}

// The phases share one vessel, so each depends on the one before. An empty list means no propeller
// animation call that step. 0.30000000000000004 is 0.2 + 0.1 in doubles, so the turn resumed from
// where it stopped.
TEST_F(PropellerTest, TurningHasHysteresisAndARestState) {
  struct Phase {
    const char* name;
    double level;
    double airspeed;
    std::vector<double> states;  // of anim_prop in one step
  };
  // Each phase starts where the one before left the propeller.
  const Phase phases[] = {
      {"engine off at rest", 0.0, 0.0, {0.0}},
      {"engine started", 0.5, 0.0, {0.1}},
      {"idling at 0.05 keeps it turning", 0.05, 0.2, {0.2}},
      {"0.05 standing: it stops where it is", 0.05, 0.1, {}},
      {"still stopped", 0.05, 0.2, {}},
      {"windmilling above 0.33 m/s", 0.0, 0.34, {0.30000000000000004}},
      {"engine off slow: turns, drawn at rest", 0.0, 0.2, {0.4, 0.0}},
      {"gliding at 20 m/s", 0.0, 20.0, {0.5}},
  };
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    Answers(zelvar).thruster_level = p.level;
    Answers(zelvar).airspeed = p.airspeed;
    EXPECT_EQ(StepAndWatch(zelvar, kProp), p.states);
  }
}

// The scaled group's animation is set to 1.0 in each of three steps.
TEST_F(PropellerTest, TheScaledGroupIsHeldAtItsEndEveryStep) {
  EXPECT_THAT(StepAndWatch(zelvar, kGroupScale, 3), ElementsAre(1.0, 1.0, 1.0));
}

class StartCueTest : public ZelvarTest {};

// The band is open at both ends, 0.333 and 0.555. The cue plays on entering it, and a new vessel
// is ready to play at once. After a play, only a step at or below 0.333 re-arms it, and 0.334 does
// not.
TEST_F(StartCueTest, PlaysOnceAsTheAircraftStartsToRoll) {
  struct Case {
    const char* name;
    std::vector<double> airspeeds;  // one per step
    int plays;
  };
  const Case cases[] = {
      {"inside the band", {0.4}, 1},
      {"inside the band twice", {0.4, 0.5}, 1},
      {"at the lower threshold", {0.333}, 0},
      {"at the upper threshold", {0.555}, 0},
      {"jumping over the band", {0.2, 0.6}, 0},
      {"jumping over, then back into the band", {0.2, 0.6, 0.45}, 1},
      {"again after stopping", {0.4, 0.2, 0.4}, 2},
      {"not re-armed by a stop at 0.334", {0.4, 0.334, 0.4}, 1},
      {"re-armed by a stop at 0.333", {0.4, 0.333, 0.4}, 2},
      {"in flight, never slow", {50.0, 40.0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new library and vessel, destroyed at the end, so no count or arming carries
    // over.
    SoundLibrary library;
    VESSEL2* zelvar = NewZelvar();
    for (double v : c.airspeeds) {
      Answers(zelvar).airspeed = v;
      Step(zelvar);
    }
    const auto calls = library.Calls();
    EXPECT_EQ(std::count_if(
                  calls.begin(), calls.end(),
                  [](const std::string& call) {
                    // A prefix test: rfind at position 0 matches the call whatever result text
                    // follows it.
                    return call.rfind("PlayVesselWaveOBSound3(0, 3, 0, 255, 0)",
                                      0) == 0;
                  }),
              c.plays);
    Destroy(zelvar);
  }
}

}  // namespace
