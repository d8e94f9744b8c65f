// The physical description handed to the host, and the virtual cockpit.
#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAre;

// The three touchdown points with the gear fully down; clbkSetClassCaps sends them, and so does
// the first step after it.
const char* const kTouchdownGearDown =
    "SetTouchdownPoints((0, -1.594001, 3.712145), "
    "(-1.276879, -1.780029, -0.3925317), (1.276879, -1.780029, -0.3925317))";

// The calls one clbkSetClassCaps makes, for the flight model the host reports; the handle names
// (#1 onward) assume a fresh recording backend.
std::vector<std::string> ExpectedClassCaps(int flight_model) {
  std::vector<std::string> calls = {
      "SetSize(5)",
      "SetEmptyMass(12000)",
      "SetCW(0.3, 0.3, 0.6, 0.9)",
      "SetWingAspect(1.7)",
      "SetWingEffectiveness(3.1)",
      "SetCrossSections((5, 5, 15))",
      "SetRotDrag((3.5, 3.5, 3.5))",
      "GetFlightModel() = " + std::to_string(flight_model)};
  // Only at flight model 1 and above are the pitch and bank moment scales set; at 0 the list goes
  // straight on to SetPMI.
  if (flight_model >= 1) {
    calls.push_back("SetPitchMomentScale(0.0001)");
    calls.push_back("SetBankMomentScale(0.0001)");
  }
  // Animation numbers, in creation order: rudder 2, elevator 3, left
  // aileron 4, right aileron 5.
  const std::vector<std::string> rest = {
      "SetPMI((15.5, 22.1, 7.7))",
      "SetTrimScale(0.05)",
      "SetCameraOffset((0, 0, 0))",
      kTouchdownGearDown,
      "CreateAirfoil(0, (0, 0, -0.5), coefficients, 20, 270, 2.266) = "
      "airfoil#1",
      "CreateAirfoil(1, (0, 0, -4), coefficients, 20, 50, 1.5) = airfoil#2",
      "CreateControlSurface(0, 7, 0.7, (0, 0, -17), 3, anim 3) = surface#1",
      "CreateControlSurface(1, 2, 0.5, (0, 2, -15), 1, anim 2) = surface#2",
      "CreateControlSurface(2, 4.8, 0.2, (17.8, 0, -17.8), 3, anim 5) = "
      "surface#3",
      "CreateControlSurface(2, 4.8, 0.2, (-17.8, 0, -17.8), 4, anim 4) = "
      "surface#4",
      "CreateControlSurface(4, 5, 0.1, (0, 0, -15), 3, anim 3) = surface#5",
      "CreateVariableDragElement(drag, 3.33, (0, 1, 0))",
      "CreatePropellantResource(10000, -1, 1) = propellant#1",
      "CreateThruster((0, 0, -5), (0, 0, 1), 0, propellant#1, 50000, 0, "
      "101400) = thruster#1",
      "CreateThrusterGroup([thruster#1], 1, 0) = thgroup#1",
      "AddMesh(mesh \"Q58\\Zelvar\", none) = 0",
      "AddMesh(mesh \"Q58\\Zelvar-Cpit\", (0, -0.111, 0.333)) = 1",
      "SetMeshVisibilityMode(1, 4)",
      "AddMesh(mesh \"Q58\\Zelvar-Prop\", (-0.01903685, 0.1247745, -2.85)) = "
      "2",
      "SetMeshVisibilityMode(2, 3)"};
  calls.insert(calls.end(), rest.begin(), rest.end());
  return calls;
}

class ClassCapsTest : public ZelvarTest {
 protected:
  // Makes a vessel whose host answers `flight_model`, constructs the module for it and clears the
  // record, so a test sees only the calls it triggers itself.
  VESSEL2* ConstructedZelvar(int flight_model) {
    OBJHANDLE vessel = host.NewVessel();
    host.Answers(vessel).flight_model = flight_model;
    VESSEL2* zelvar = Construct(vessel, flight_model);
    host.Clear();
    return zelvar;
  }
};

TEST_F(ClassCapsTest, DescribesTheAircraftInOneFixedSequence) {
  for (int flight_model : {0, 1, 2}) {
    SCOPED_TRACE(flight_model);
    orbiter_host::RecordingBackend fresh;  // handle names count from #1
    // Recorded calls go to `fresh` until `host` is put back at the end of the iteration. Destroy
    // runs before that, while `fresh` still exists.
    orbiter_host::InstallHostBackend(&fresh);
    OBJHANDLE vessel = fresh.NewVessel();
    fresh.Answers(vessel).flight_model = flight_model;
    VESSEL2* zelvar = Construct(vessel, flight_model);
    fresh.Clear();
    zelvar->clbkSetClassCaps(nullptr);
    EXPECT_TRUE(SameCalls(fresh.Texts(), ExpectedClassCaps(flight_model)));
    Destroy(zelvar);
    orbiter_host::InstallHostBackend(&host);
  }
}

TEST_F(ClassCapsTest, HandsTheHostTheCanopyPositionToRead) {
  VESSEL2* zelvar = ConstructedZelvar(1);
  zelvar->clbkSetClassCaps(nullptr);
  // CreateVariableDragElement hands the host a pointer to a value that the host reads later; the
  // test keeps the last one recorded and reads through it.
  const double* drag = nullptr;
  for (const auto& call : host.calls()) {
    if (call.text.rfind("CreateVariableDragElement", 0) == 0) {
      drag = static_cast<const double*>(call.kept);
    }
  }
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(*drag, 0.0);
  // After key 0 and two steps, the value the host reads is expected to be 0.003 added twice, and
  // it is compared exactly.
  Key(zelvar, OAPI_KEY_0);
  Step(zelvar, 2);
  EXPECT_EQ(*drag, 0.003 + 0.003);
}

TEST_F(ClassCapsTest, TouchdownPointsAreThoseOfTheGearFullyDown) {
  VESSEL2* zelvar = ConstructedZelvar(1);
  zelvar->clbkSetClassCaps(nullptr);
  host.Clear();
  Step(zelvar);
  int placed = 0;
  for (const std::string& call : host.Texts()) {
    if (call.rfind("SetTouchdownPoints", 0) == 0) {
      EXPECT_EQ(call, kTouchdownGearDown);
      ++placed;
    }
  }
  EXPECT_EQ(placed, 1);
}

TEST_F(ClassCapsTest, VirtualCockpitPlacesAimsAndLimitsTheCamera) {
  VESSEL2* zelvar = NewZelvar();
  const double rad = 3.14159265358979 / 180.0;
  const std::string range = "SetCameraRotationRange(" +
                            orbiter_host::FormatNumber(25 * rad) + ", " +
                            orbiter_host::FormatNumber(25 * rad) + ", " +
                            orbiter_host::FormatNumber(20 * rad) + ", " +
                            orbiter_host::FormatNumber(20 * rad) + ")";
  // Views 0 and 1 and an unused -7, each entered twice, must give a true result and the same three
  // camera calls, so the setup depends neither on the view number nor on a repeat.
  for (int view : {0, 1, -7}) {
    for (int entry = 0; entry < 2; ++entry) {
      host.Clear();
      EXPECT_TRUE(zelvar->clbkLoadVC(view));
      EXPECT_THAT(host.Texts(),
                  ElementsAre("SetCameraOffset((0, 0.02, 0))",
                              "SetCameraDefaultDirection((0, 0, 1))", range));
    }
  }
}

}  // namespace
