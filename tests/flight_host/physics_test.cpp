// The physics back end against answers known in closed form. Each vessel is
// described through the host interface, as a module would describe it.
#include <gtest/gtest.h>

#include <cmath>

#include "flight_host/outputs/replay.h"
#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/dynamics.h"
#include "flight_host/physics/physics_backend.h"

namespace flight_host {
namespace {

class PhysicsTest : public ::testing::Test {
 protected:
  // A 1000 kg body with no drag of any kind.
  SimulatedVessel& NewBody() {
    SimulatedVessel& v = host_.AddVessel("body");
    host_.SetEmptyMass(Handle(v), 1000.0);
    host_.SetPMI(Handle(v), {1.0, 1.0, 1.0});
    return v;
  }
  static OBJHANDLE Handle(SimulatedVessel& v) {
    return PhysicsBackend::HandleOf(v);
  }
  // Advances in frames of 1/60 s, as the host does.
  static void Fly(SimulatedVessel& v, double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) {
      Advance(v, 1.0 / 60.0);
    }
  }

  PhysicsBackend host_;
};

TEST_F(PhysicsTest, FreeFallFollowsGravity) {
  SimulatedVessel& v = NewBody();
  PlaceInFlight(v, 1000.0, 0.0, 0.0);
  Fly(v, 4.0);
  EXPECT_NEAR(v.readings.vertical_speed_mps, -kGravity * 4.0, 1e-9);
  // Semi-implicit Euler falls a little ahead: by g t h / 2.
  EXPECT_NEAR(v.readings.altitude_m, 1000.0 - 0.5 * kGravity * 16.0, 0.1);
  EXPECT_FALSE(v.readings.ground_contact);
}

TEST_F(PhysicsTest, FallingBodyReachesItsDragLimitedTerminalSpeed) {
  SimulatedVessel& v = NewBody();
  host_.SetCW(Handle(v), 0.0, 0.0, 0.0, 1.2);
  host_.SetCrossSections(Handle(v), {0.0, 20.0, 0.0});
  PlaceInFlight(v, 5000.0, 0.0, 0.0);
  Fly(v, 60.0);
  const double density = AirAt(v.readings.altitude_m).density_kgpm3;
  const double terminal =
      std::sqrt(2.0 * 1000.0 * kGravity / (density * 1.2 * 20.0));
  EXPECT_NEAR(-v.readings.vertical_speed_mps, terminal, 0.01 * terminal);
}

TEST_F(PhysicsTest, HugeDragStopsTheBodyWithoutReversingIt) {
  SimulatedVessel& v = NewBody();
  host_.SetCW(Handle(v), 999.0, 999.0, 999.0, 999.0);
  host_.SetCrossSections(Handle(v), {15.0, 15.0, 15.0});
  PlaceInFlight(v, 100.0, 177.0, 0.0);
  for (int frame = 0; frame < 60; ++frame) {
    const double before = v.readings.airspeed_mps;
    Advance(v, 1.0 / 60.0);
    const Vector3d along = v.body.orientation.inverse() * v.body.velocity;
    ASSERT_GT(along.z(), 0.0) << "frame " << frame;
    if (frame == 0) {
      EXPECT_LT(v.readings.airspeed_mps, 0.7 * before);
    }
  }
}

TEST_F(PhysicsTest, ThrustAcceleratesAndBurnsPropellantAtItsImpulse) {
  SimulatedVessel& v = NewBody();
  const OBJHANDLE h = Handle(v);
  PROPELLANT_HANDLE tank = host_.CreatePropellantResource(h, 500.0, -1.0, 1.0);
  // Straight up through the centre of mass: twice the body's weight.
  const double thrust = 2.0 * 1500.0 * kGravity;
  THRUSTER_HANDLE up = host_.CreateThruster(h, {0, 0, 0}, {0, 1, 0}, thrust,
                                            tank, 30000.0, 0.0, 101400.0);
  host_.CreateThrusterGroup(h, &up, 1, THGROUP_MAIN);
  PlaceInFlight(v, 1000.0, 0.0, 0.0);
  v.controls.throttle = 1.0;
  Advance(v, 1.0 / 60.0);
  // a = F/m - g, with m the empty mass plus the full tank.
  EXPECT_NEAR(v.readings.vertical_speed_mps / (1.0 / 60.0), kGravity, 0.01);
  EXPECT_NEAR(v.propellant_used_kg, thrust / 30000.0 / 60.0, 1e-9);
  EXPECT_DOUBLE_EQ(host_.GetThrusterLevel(h, up), 1.0);

  host_.SetThrusterMax0(h, up, 0.0);
  const double climbing = v.readings.vertical_speed_mps;
  Advance(v, 1.0 / 60.0);
  EXPECT_NEAR(v.readings.vertical_speed_mps, climbing - kGravity / 60.0, 1e-6);
}

TEST_F(PhysicsTest, RestsOnItsTouchdownPoints) {
  SimulatedVessel& v = NewBody();
  const OBJHANDLE h = Handle(v);
  // A nose point 0.2 m higher than the mains: the vessel sits nose down.
  host_.SetTouchdownPoints(h, {0, -1.0, 4.0}, {-1.5, -1.2, -1},
                           {1.5, -1.2, -1});
  PlaceOnGround(v, 0.0);
  Fly(v, 10.0);
  EXPECT_TRUE(v.readings.ground_contact);
  EXPECT_NEAR(v.readings.airspeed_mps, 0.0, 1e-3);
  // The mains carry four fifths of the weight and sink 0.024 m deeper on
  // their springs than the nose point.
  EXPECT_NEAR(v.readings.pitch_rad, -std::atan2(0.2 - 0.024, 5.0), 5e-4);
  EXPECT_NEAR(v.readings.bank_rad, 0.0, 1e-9);
  EXPECT_LT(v.readings.gear_height_m, 0.0);
  EXPECT_GT(v.readings.gear_height_m, -0.1);
}

TEST_F(PhysicsTest, BrakesStopARollingBodyAndItStaysStopped) {
  SimulatedVessel& v = NewBody();
  const OBJHANDLE h = Handle(v);
  host_.SetTouchdownPoints(h, {0, -1.0, 4.0}, {-1.5, -1.0, -1},
                           {1.5, -1.0, -1});
  PlaceOnGround(v, 0.0);
  v.body.velocity = Vector3d(0.0, 0.0, 20.0);
  v.controls.brakes = 1.0;
  Fly(v, 10.0);
  EXPECT_LT(v.readings.airspeed_mps, 0.05);
  // Braking on the mains alone: about 0.7 g on their share of the weight.
  EXPECT_GT(v.body.position.z(), 20.0 * 20.0 / (2 * kGravity));
  EXPECT_LT(v.body.position.z(), 20.0 * 20.0 / (2 * 0.3 * kGravity));
}

// A vessel that places nothing on its outside: its size, its radius, stands
// for the airframe's reach. Dropped on its back it strikes with its top,
// then tips over onto a wing tip, `size` out the other way, and rests on
// both, where it once sank through the ground.
TEST_F(PhysicsTest, WithNothingPlacedOutsideTheSizeIsTheAirframesReach) {
  SimulatedVessel& v = NewBody();
  const OBJHANDLE h = Handle(v);
  host_.SetSize(h, 2.0);
  host_.SetTouchdownPoints(h, {0, -1.0, 1.5}, {-1.0, -1.0, -1},
                           {1.0, -1.0, -1});
  PlaceInFlight(v, 3.0, 0.0, 0.0);
  v.body.orientation =
      Eigen::Quaterniond(Eigen::AngleAxisd(M_PI, Vector3d::UnitZ()));
  Fly(v, 10.0);
  EXPECT_TRUE(v.readings.ground_contact);
  EXPECT_NEAR(v.readings.altitude_m, 2.0 / std::sqrt(2.0), 0.05);
  ASSERT_TRUE(v.crash);
  EXPECT_EQ(v.crash->touched, "top");
}

TEST_F(PhysicsTest, IsaAtmosphereMatchesItsTable) {
  struct Row {
    double altitude, density, pressure, speed_of_sound;
  };
  for (const Row& row :
       {Row{0, 1.225, 101325, 340.29}, Row{3500, 0.8632, 65763, 326.58},
        Row{11000, 0.3639, 22632, 295.07}}) {
    const Air air = AirAt(row.altitude);
    EXPECT_NEAR(air.density_kgpm3, row.density, 2e-3 * row.density);
    EXPECT_NEAR(air.pressure_pa, row.pressure, 2e-3 * row.pressure);
    EXPECT_NEAR(air.speed_of_sound_mps, row.speed_of_sound, 0.1);
  }
}

TEST_F(PhysicsTest, NonFiniteStateIsNamed) {
  SimulatedVessel& v = NewBody();
  PlaceInFlight(v, 100.0, 10.0, 0.0);
  EXPECT_EQ(NonFiniteQuantity(v), nullptr);
  v.body.angular_velocity.y() = std::nan("");
  EXPECT_STREQ(NonFiniteQuantity(v), "angular velocity");
  host_.SetEmptyMass(Handle(v), std::numeric_limits<double>::infinity());
  v.body.angular_velocity.y() = 0.0;
  EXPECT_STREQ(NonFiniteQuantity(v), "mass");
}

TEST_F(PhysicsTest, HandlesFromAnotherVesselOrHostAreIgnored) {
  SimulatedVessel& a = NewBody();
  SimulatedVessel& b = NewBody();
  PROPELLANT_HANDLE tank =
      host_.CreatePropellantResource(Handle(a), 100.0, -1, 1);
  THRUSTER_HANDLE th = host_.CreateThruster(Handle(a), {0, 0, 0}, {0, 0, 1},
                                            10.0, tank, 1000.0, 0, 101400);
  host_.SetThrusterMax0(Handle(b), th, 1e9);  // not b's thruster
  EXPECT_DOUBLE_EQ(a.description.thrusters.front().max_thrust0_n, 10.0);
  const auto stranger = reinterpret_cast<OBJHANDLE>(&host_);
  host_.SetEmptyMass(stranger, 5.0);
  EXPECT_EQ(host_.GetAirspeed(stranger), 0.0);
  EXPECT_EQ(host_.CreateThruster(stranger, {0, 0, 0}, {0, 0, 1}, 1.0, tank, 1.0,
                                 0, 0),
            nullptr);
}

// The page places a mesh where the module attached it: each slot keeps the
// offset it was last given, and a mesh put in its place takes its own.
TEST_F(PhysicsTest, MeshSlotsKeepTheirAttachmentOffsets) {
  SimulatedVessel& v = NewBody();
  const MESHHANDLE body = host_.LoadMeshGlobal("body");
  const MESHHANDLE cockpit = host_.LoadMeshGlobal("cockpit");
  const MESHHANDLE blades = host_.LoadMeshGlobal("blades");
  const VECTOR3 seat = {0.0, -0.111, 0.333};
  const VECTOR3 aft = {0.5, 0.25, -2.0};
  EXPECT_EQ(host_.AddMesh(Handle(v), body, nullptr), 0u);
  EXPECT_EQ(host_.AddMesh(Handle(v), cockpit, &seat), 1u);
  EXPECT_EQ(host_.AddMesh(Handle(v), blades, &aft), 2u);
  EXPECT_EQ(host_.InsertMesh(Handle(v), blades, 1, nullptr), 1u);
  EXPECT_EQ(host_.InsertMesh(Handle(v), cockpit, 7, &seat), 3u);
  const std::string fields = DefinitionFields(v, "module.so", 1);
  EXPECT_NE(fields.find("\"mesh_offsets\":[[0,0,0],[0,0,0],[0.5,0.25,-2],"
                        "[0,-0.111,0.333]]"),
            std::string::npos)
      << fields;
}

// A child component names its parent by the order the components were
// added, which the page's list (grouped by animation) does not keep.
TEST_F(PhysicsTest, ComponentsCarryTheIndexTheirChildrenNameThemBy) {
  SimulatedVessel& v = NewBody();
  const UINT group = 0;
  const GroupRotation roll(1, &group, 1, {0, 0, 0}, {0, 0, 1}, 1.0f);
  const GroupRotation pitch(1, &group, 1, {0, 0, 0}, {1, 0, 0}, 1.0f);
  const UINT pitch_animation = host_.CreateAnimation(Handle(v), 0.5);
  const UINT roll_animation = host_.CreateAnimation(Handle(v), 0.5);
  const ANIMATIONCOMPONENT_HANDLE parent = host_.AddAnimationComponent(
      Handle(v), roll_animation, 0, 1, &roll, nullptr);
  host_.AddAnimationComponent(Handle(v), pitch_animation, 0, 1, &pitch, parent);
  const std::string fields = DefinitionFields(v, "module.so", 1);
  const std::size_t child = fields.find("{\"index\":1,");
  const std::size_t parent_entry = fields.find("{\"index\":0,");
  ASSERT_NE(child, std::string::npos) << fields;
  ASSERT_NE(parent_entry, std::string::npos) << fields;
  EXPECT_LT(child, parent_entry) << "listed by animation: " << fields;
  EXPECT_NE(fields.find("\"parent\":0}", child), std::string::npos) << fields;
}

}  // namespace
}  // namespace flight_host
