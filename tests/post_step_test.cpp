// One step of the aircraft, call by call, in representative flight states;
// several Zelvars side by side; and a step that allocates nothing.
#include "host/process_wide/allocation_counter.h"
#include "tests/support/module_fixture.h"
#include "tests/support/recorded_states.h"

namespace {

using orbiter_host::FormatNumber;

// One sixth. The horizon expectations scale (angle + 3) by it, so an angle of 0 gives 0.5 and a
// bank of -0.01 gives 2.99 / 6 ≈ 0.4983.
const double kSixth = 0.16666666666666666;

// Calls that every step in these tests makes, whatever the flight state. They come between the
// opening airspeed and altitude queries and the first ground-contact check.
const std::vector<std::string> kInsideEnvelope = {
    "SetCW(0.3, 0.3, 0.67, 0.92)", "SetThrusterMax0(thruster#1, 300000)"};
// Touchdown points with the gear fully down. Each gear increment raises the nose point's height by
// the gear's own increment, as the airborne test shows with 0.0025 - 1.594001.
const char* const kGearDown =
    "SetTouchdownPoints((0, -1.594001, 3.712145), "
    "(-1.276879, -1.780029, -0.3925317), (1.276879, -1.780029, -0.3925317))";
// Both propeller variants go into mesh index 2, which InsertMesh answers back, and get visibility
// mode 3 right after. This sharp one is expected up to 1 m/s.
const std::vector<std::string> kSharpPropeller = {
    "InsertMesh(mesh \"Q58\\Zelvar-Prop\", 2, "
    "(-0.01903685, 0.1247745, -2.85)) = 2",
    "SetMeshVisibilityMode(2, 3)"};
// The blurred variant, expected once the airspeed exceeds 1 m/s.
const std::vector<std::string> kBlurredPropeller = {
    "InsertMesh(mesh \"Q58\\Zelvar-Prop-Blurred\", 2, "
    "(-0.01903685, 0.1247745, -3.45)) = 2",
    "SetMeshVisibilityMode(2, 3)"};

// Joins the pieces of an expected step.
std::vector<std::string> Calls(
    std::initializer_list<std::vector<std::string>> pieces) {
  std::vector<std::string> calls;
  // Pieces are appended in the order given, so the braces in each test read top to bottom as the
  // step runs.
  for (const auto& piece : pieces)
    calls.insert(calls.end(), piece.begin(), piece.end());
  return calls;
}

// Each test gets its own freshly made Zelvar.
class PostStepTest : public ZelvarTest {
 protected:
  PostStepTest() : zelvar(NewZelvar()) {}
  std::vector<std::string> OneStep() {
    // Clearing first drops the calls made while the vessel was built, so the texts returned are
    // exactly one step's.
    host.Clear();
    Step(zelvar);
    return host.Texts();
  }
  VESSEL2* zelvar;
};

// Every answer is left at zero except ground contact. There is no steering force and no main-wheel
// animation, and the propeller is drawn at rest (animation 6 at 0, 7 at 1).
TEST_F(PostStepTest, StandingStillOnTheGround) {
  Answers(zelvar).ground_contact = true;
  const auto expected = Calls({
      {"oapiGetTimeAcceleration() = 1", "GetAirspeed() = 0",
       "GetAirspeed() = 0", "GetAltitude() = 0", "GetAirspeed() = 0",
       "GetAltitude() = 0"},
      kInsideEnvelope,
      {"GroundContact() = true", "GetControlSurfaceLevel(1) = 0",
       "GetAirspeed() = 0", "oapiGetTimeAcceleration() = 1",
       "AddForce((0, 0, 0), (0, 0, 0.75))",
       "AddForce((-0, 0, 0), (0, 0, -0.75))", kGearDown,
       // nose wheel: steered by the centred rudder
       "GroundContact() = true", "GroundContact() = true",
       "GetControlSurfaceLevel(1) = 0", "SetAnimation(17, 0.5)",
       "GroundContact() = true"},
      kSharpPropeller,
      {// propeller at rest
       "GetThrusterLevel(thruster#1) = 0", "GetThrusterLevel(thruster#1) = 0",
       "GetAirspeed() = 0", "GetAirspeed() = 0",
       "GetThrusterLevel(thruster#1) = 0", "GetAirspeed() = 0",
       "SetAnimation(6, 0)", "SetAnimation(7, 1)",
       // instruments
       "GetPitch() = 0", "SetAnimation(8, 0.5)", "oapiGetFocusHeading() = 0",
       "SetAnimation(9, 0.001)", "GetBank() = 0", "SetAnimation(15, 0.5)",
       "GetPitch() = 0", "SetAnimation(14, 0.5)",
       "GetThrusterLevel(thruster#1) = 0", "SetAnimation(10, 0)",
       "GetAirspeed() = 0", "SetAnimation(11, 1)",
       // altimeter
       "GetAltitude() = 0", "SetAnimation(12, 0)", "SetAnimation(13, 0)"},
  });
  EXPECT_TRUE(SameCalls(OneStep(), expected));
}

// The ground couple is 333000 × airspeed × rudder level: 333000 × 20 × 0.5 = 3330000, pushed in
// opposite directions at z = +0.75 and -0.75, so there is no net force. The nose wheel follows
// (rudder + 1) × 0.5 = 0.75, the compass 1.5 × 0.16 + 0.001 = 0.241, and the airspeed needle (220
// - 20) / 220 ≈ 0.909.
TEST_F(PostStepTest, TaxiingUnderPowerWithRudder) {
  auto& a = Answers(zelvar);
  a.ground_contact = true;
  a.airspeed = 20.0;
  a.rudder_level = 0.5;
  a.thruster_level = 0.8;
  a.pitch = 0.02;
  a.bank = -0.01;
  host.focus_heading = 1.5;
  // Unlike the standing test, the main wheels turn here, at airspeed / 300 ≈ 0.0667. The
  // propeller's first turned step draws animation 6 at 0.1.
  const auto expected = Calls({
      {"oapiGetTimeAcceleration() = 1", "GetAirspeed() = 20",
       "GetAirspeed() = 20", "GetAltitude() = 0", "GetAirspeed() = 20",
       "GetAltitude() = 0"},
      kInsideEnvelope,
      {"GroundContact() = true", "GetControlSurfaceLevel(1) = 0.5",
       "GetAirspeed() = 20", "oapiGetTimeAcceleration() = 1",
       "AddForce((3330000, 0, 0), (0, 0, 0.75))",
       "AddForce((-3330000, 0, 0), (0, 0, -0.75))", kGearDown,
       // main wheels
       "GroundContact() = true", SetAnimationCall(kWheels, 20 * (1.0 / 300)),
       // nose wheel
       "GroundContact() = true", "GroundContact() = true",
       "GetControlSurfaceLevel(1) = 0.5", "SetAnimation(17, 0.75)",
       "GroundContact() = true"},
      kBlurredPropeller,
      {"GetThrusterLevel(thruster#1) = 0.8",
       "GetThrusterLevel(thruster#1) = 0.8",
       "GetAirspeed() = 20",
       "SetAnimation(6, 0.1)",
       "GetThrusterLevel(thruster#1) = 0.8",
       "SetAnimation(7, 1)",
       "GetPitch() = 0.02",
       SetAnimationCall(kPitchGauge, (0.02 + 1.0) * 0.5),
       "oapiGetFocusHeading() = 1.5",
       SetAnimationCall(kCompass, 1.5 * 0.16 + 0.001),
       "GetBank() = -0.01",
       SetAnimationCall(kHorizonBank, (-0.01 + 3.0) * kSixth),
       "GetPitch() = 0.02",
       SetAnimationCall(kHorizonPitch, (0.02 + 3.0) * kSixth),
       "GetThrusterLevel(thruster#1) = 0.8",
       "SetAnimation(10, 0.8)",
       "GetAirspeed() = 20",
       SetAnimationCall(kAirspeed, (220.0 - 20.0) * 0.004545454545454545),
       "GetAltitude() = 0",
       "SetAnimation(12, 0)",
       "SetAnimation(13, 0)"},
  });
  EXPECT_TRUE(SameCalls(OneStep(), expected));
}

// Airborne, there is no steering couple. G moves the gear one increment of 0.0025, and J makes the
// step set the fuel mass just after the airspeed needle. Animation 13 reads altitude / 1000 =
// 0.25, while animation 12 starts at 2.5 here against the 0.5 it settles on after twenty steps in
// the two-Zelvar test.
TEST_F(PostStepTest, AirborneRaisingTheGearAndRefuelling) {
  auto& a = Answers(zelvar);
  a.airspeed = 60.0;
  a.altitude = 250.0;
  a.thruster_level = 0.6;
  a.pitch = 0.1;
  a.bank = 0.2;
  Key(zelvar, OAPI_KEY_G);
  Key(zelvar, OAPI_KEY_J);
  const auto expected = Calls({
      {"oapiGetTimeAcceleration() = 1", "GetAirspeed() = 60",
       "GetAirspeed() = 60", "GetAltitude() = 250", "GetAirspeed() = 60",
       "GetAltitude() = 250"},
      kInsideEnvelope,
      {"GroundContact() = false", kGearDown,
       // the wheels turn on unseen
       "GroundContact() = false",
       // the gear moves one increment and takes the nose point with it
       "SetTouchdownPoints((0, " + FormatNumber(0.0025 - 1.594001) +
           ", 3.712145), (-1.276879, -1.780029, -0.3925317), "
           "(1.276879, -1.780029, -0.3925317))",
       "SetAnimation(1, 0.0025)",
       // nose wheel centred in flight
       "GroundContact() = false", "SetAnimation(17, 0.5)",
       "GroundContact() = false", "GroundContact() = false"},
      kBlurredPropeller,
      {"GetThrusterLevel(thruster#1) = 0.6",
       "GetThrusterLevel(thruster#1) = 0.6",
       "GetAirspeed() = 60",
       "SetAnimation(6, 0.1)",
       "GetThrusterLevel(thruster#1) = 0.6",
       "SetAnimation(7, 1)",
       "GetPitch() = 0.1",
       SetAnimationCall(kPitchGauge, (0.1 + 1.0) * 0.5),
       "oapiGetFocusHeading() = 0",
       "SetAnimation(9, 0.001)",
       "GetBank() = 0.2",
       SetAnimationCall(kHorizonBank, (0.2 + 3.0) * kSixth),
       "GetPitch() = 0.1",
       SetAnimationCall(kHorizonPitch, (0.1 + 3.0) * kSixth),
       "GetThrusterLevel(thruster#1) = 0.6",
       "SetAnimation(10, 0.6)",
       "GetAirspeed() = 60",
       SetAnimationCall(kAirspeed, (220.0 - 60.0) * 0.004545454545454545),
       "SetFuelMass(10000)",
       "GetAltitude() = 250",
       "SetAnimation(12, 2.5)",
       "SetAnimation(13, 0.25)"},
  });
  EXPECT_TRUE(SameCalls(OneStep(), expected));
}

// The airspeed read at the start of a step decides the steering, start cue,
// wheels, nose-wheel centring and propeller mesh, even if the host would
// answer differently later in the step.
TEST_F(PostStepTest, OneAirspeedDecidesTheWholeStep) {
  SoundLibrary library;
  // This test steps its own Zelvar, which shadows the fixture's.
  VESSEL2* zelvar = NewZelvar();
  auto& a = Answers(zelvar);
  // 0.4 at the start (start cue, sharp mesh), 90 for every later query.
  a.airspeed_script = {0.4};
  a.airspeed = 90.0;
  a.ground_contact = true;
  a.rudder_level = 1.0;
  host.Clear();
  Step(zelvar);
  EXPECT_EQ(CountCalls(host, "AddForce((29970000, 0, 0)"), 1);  // 90 m/s
  // The start-cue test shows the band is open at 0.333 and 0.555, so 0.4 plays the cue and 90
  // would not.
  EXPECT_EQ(library.Calls().back(),
            "PlayVesselWaveOBSound3(0, 3, 0, 255, 0) = 12");
  // The sharp mesh, because 0.4 is not above 1 m/s.
  EXPECT_EQ(CountCalls(host, "InsertMesh(mesh \"Q58\\Zelvar-Prop\""), 1);
  // One wheel state, from 0.4 / 300; an answer of 90 would have given 0.3.
  EXPECT_EQ(AnimationStates(host, kWheels),
            std::vector<double>{0.4 * (1.0 / 300)});
}

TEST_F(PostStepTest, TheTimeArgumentsChangeNothing) {
  Key(zelvar, OAPI_KEY_G);
  host.Clear();
  zelvar->clbkPostStep(0.0, 0.001, 0.0);
  zelvar->clbkPostStep(1e9, 100.0, 60000.0);
  EXPECT_EQ(AnimationStates(host, kNoseGear),
            (std::vector<double>{0.0025, 0.0025 + 0.0025}));
}

// Keys go to one vessel each: G to the first, 0 (which drives animation 16) to the second. Shared
// state would show as one vessel moving the other's animation or a mixed-up altimeter.
TEST_F(PostStepTest, TwoZelvarsFlyIndependently) {
  VESSEL2* other = NewZelvar();
  Answers(zelvar).altitude = 250.0;
  Answers(other).altitude = 750.0;
  Key(zelvar, OAPI_KEY_G);
  Key(other, OAPI_KEY_0);
  // The expected positions are built by adding each increment twenty times rather than by
  // multiplying. That matches a position stepped one increment at a time, so the exact text
  // compares equal.
  double gear_pos = 0.0;
  double canopy_pos = 0.0;
  for (int i = 0; i < 20; ++i) {
    Step(zelvar);
    Step(other);
    gear_pos += 0.0025;
    canopy_pos += 0.003;
  }
  const auto mine = host.Texts(Handle(zelvar));
  const auto yours = host.Texts(Handle(other));
  auto count = [](const std::vector<std::string>& calls, const std::string& c) {
    return std::count(calls.begin(), calls.end(), c);
  };
  // Each moved only what its own key asked for, one increment a step.
  EXPECT_EQ(CountCalls(host, "SetAnimation(1, "), 20);
  EXPECT_EQ(CountCalls(host, "SetAnimation(16, "), 20);
  // Exactly one call carries the twentieth position.
  EXPECT_EQ(count(mine, SetAnimationCall(kNoseGear, gear_pos)), 1);
  EXPECT_EQ(count(yours, SetAnimationCall(kCanopy, canopy_pos)), 1);
  // Each altimeter settles on its own altitude.
  EXPECT_EQ(mine[mine.size() - 2], "SetAnimation(12, 0.5)");
  EXPECT_EQ(mine.back(), "SetAnimation(13, 0.25)");
  EXPECT_EQ(yours[yours.size() - 2], "SetAnimation(12, 0.5)");
  EXPECT_EQ(yours.back(), "SetAnimation(13, 0.75)");
  // And each sets its own thruster.
  EXPECT_EQ(count(mine, "SetThrusterMax0(thruster#1, 300000)"), 20);
  EXPECT_EQ(count(yours, "SetThrusterMax0(thruster#2, 300000)"), 20);
}

// The 401 steps give 401 × 0.0025 ≈ 1.0025 of gear travel and 401 × 0.003 ≈ 1.2 of canopy travel.
// The new vessel must still show only the gear-down nose height, no gear or canopy movement and no
// refuelling, so none of that state outlives its instance.
TEST_F(PostStepTest, ANewZelvarStartsWithTheGearDownWhateverTheLastOneLeft) {
  Key(zelvar, OAPI_KEY_G);
  Key(zelvar, OAPI_KEY_0);
  Key(zelvar, OAPI_KEY_J);
  Step(zelvar, 401);
  Destroy(zelvar);
  VESSEL2* next = NewZelvar();
  Step(next);
  EXPECT_EQ(NoseTouchdownHeights(host), std::vector<double>{-1.594001});
  EXPECT_TRUE(AnimationStates(host, kNoseGear).empty());
  EXPECT_TRUE(AnimationStates(host, kCanopy).empty());
  EXPECT_EQ(CountCalls(host, "SetFuelMass"), 0);
}

// The per-step and key callbacks and the coefficient functions run in the
// host's inner loop: they must not allocate.
TEST_F(PostStepTest, StepsKeysAndCoefficientsAllocateNothing) {
  SoundLibrary library;
  VESSEL2* zelvar = NewZelvar();
  host.Clear();
  // A separate vessel's class caps run before the coefficient function is fetched; ASSERT_NE stops
  // the test if none is found.
  Construct(host.NewVessel())->clbkSetClassCaps(nullptr);
  AirfoilCoeffFunc wing = CoefficientFunction(LIFT_VERTICAL);
  ASSERT_NE(wing, nullptr);
  auto& a = Answers(zelvar);
  a.ground_contact = true;
  // With ground contact at 0.4 m/s, the first step plays the start cue inside the counted loop.
  a.airspeed = 0.4;
  a.thruster_level = 0.3;
  a.altitude = 350.0;
  // Recording is switched off and the counter reset only after all setup, so neither the host's
  // own record nor construction counts against the steps.
  host.set_recording(false);
  allocation_counter::Reset();
  for (int i = 0; i < 50; ++i) {
    // Each pass presses G, 0 and J and releases G, so key handling runs fifty times alongside the
    // steps.
    Key(zelvar, OAPI_KEY_G);
    Key(zelvar, OAPI_KEY_0);
    Key(zelvar, OAPI_KEY_J);
    Key(zelvar, OAPI_KEY_G, false);
    Step(zelvar);
    double cl, cm, cd;
    // The angle of attack sweeps from -2.0 to 2.9 in steps of 0.1.
    wing(0.1 * i - 2.0, 0.2, 1e6, &cl, &cm, &cd);
  }
  EXPECT_EQ(allocation_counter::Count(), 0u);
  host.set_recording(true);
  EXPECT_GT(library.Calls().size(), 11u);  // the cues did reach the library
}

}  // namespace
