// Navigation and the autopilot that flies by it: the bank's sign as the
// Zelvar's horizon reads it, coordinated turns, landings on a runway from
// several places, the triggers a scenario waits for, and where vessels start.
#include "flight_host/pilot/navigation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "flight_host/physics/atmosphere.h"
#include "flight_host/physics/dynamics.h"
#include "flight_host/physics/physics_backend.h"
#include "flight_host/pilot/autopilot.h"
#include "flight_host/scenario/placement.h"
#include "flight_host/scenario/scenario.h"
#include "flight_host/scenario/triggers.h"
#include "host/hosting/vessel_module.h"

namespace flight_host {
namespace {

using ::testing::HasSubstr;

constexpr double kDeg = M_PI / 180.0;
constexpr double kFrame = 1.0 / 60.0;
// The Zelvar's artificial horizon roll: its 16th animation.
constexpr int kHorizonBank = 15;

class InstalledBackend {
 public:
  explicit InstalledBackend(PhysicsBackend& backend) {
    orbiter_host::InstallHostBackend(&backend);
  }
  ~InstalledBackend() { orbiter_host::InstallHostBackend(nullptr); }
};

// One Zelvar flown by the autopilot alone, in the host's order: autopilot,
// physics, post-step.
class ZelvarFlight : public ::testing::Test {
 protected:
  ZelvarFlight()
      : installed_(physics_), module_(ZELVAR_MODULE_DIR "/Zelvar.so") {
    body_ = &physics_.AddVessel("Zelvar");
    physics_.set_focus(body_);
    vessel_ = module_.Create(PhysicsBackend::HandleOf(*body_), 1);
    vessel_->clbkSetClassCaps(nullptr);
  }
  ~ZelvarFlight() override { module_.Destroy(vessel_); }

  // Starts the vessel as the [[vessel]] table `start` says and sets the
  // autopilot as the event table `command` does.
  void Start(const std::string& start, const std::string& command) {
    scenario_ = ParseScenario("[[vessel]]\nmodule = \"Zelvar\"\n" + start +
                                  "\n[[vessel.event]]\n" + command + "\n",
                              "test.toml");
    const VesselPlan& plan = scenario_.vessels.front();
    PlaceVessel(*body_, plan, {}, scenario_.file);
    vessel_->clbkPostCreation();
    autopilot_.Apply(*plan.timeline.front().autopilot);
  }
  void Step() {
    autopilot_.Fly(*body_, kFrame);
    Advance(*body_, kFrame);
    t_ += kFrame;
    vessel_->clbkPostStep(t_, kFrame, 51544.5);
  }
  void Fly(double seconds) {
    for (double end = t_ + seconds; t_ < end;) Step();
  }
  double Sideslip() const {
    const Vector3d air =
        body_->body.orientation.inverse() * body_->body.velocity;
    return std::atan2(air.x(), air.z());
  }
  const Runway& Home09() const { return scenario_.world.runways.front(); }

  PhysicsBackend physics_;
  InstalledBackend installed_;
  hosting::VesselModule module_;
  SimulatedVessel* body_ = nullptr;
  VESSEL2* vessel_ = nullptr;
  Scenario scenario_;
  Autopilot autopilot_;
  double t_ = 0.0;
};

// A scenario's bank counts the pilot's way, positive with the right wing
// down; GetBank counts positive with the left wing down, the sense the
// Zelvar's horizon is made for: it rolls below its level state in a right
// bank and above it in a left one. The turn coordinator keeps the turn at
// g tan(bank) / V with next to no sideslip.
TEST_F(ZelvarFlight, BankedTurnsReadOnTheHorizonAndTurnCoordinated) {
  struct Case {
    double bank_deg, airspeed;
  };
  // Where the rudder has the authority to hold the yaw rate against the
  // Zelvar's rotational drag.
  for (const Case& c : {Case{30, 110}, Case{-30, 110}, Case{20, 100}}) {
    SCOPED_TRACE(c.bank_deg);
    const std::string speed = std::to_string(c.airspeed);
    Start(
        "start = \"flight\"\naltitude = 1500\nheading = 0\nairspeed = " + speed,
        "autopilot = { bank = " + std::to_string(c.bank_deg) +
            ", altitude = 1500, airspeed = " + speed + " }");
    Fly(40.0);
    const Readings& r = body_->readings;
    const double right_wing_up =
        (body_->body.orientation * Vector3d::UnitX()).y();
    EXPECT_NEAR(r.bank_rad, -c.bank_deg * kDeg, 1.0 * kDeg);
    EXPECT_EQ(right_wing_up<0.0, c.bank_deg> 0.0);
    EXPECT_NEAR(body_->description.animations[kHorizonBank],
                0.5 + r.bank_rad / 6.0, 1e-3);

    double turned = 0.0, heading = r.heading_rad, rate_sum = 0.0;
    double worst_sideslip = 0.0;
    int frames = 0;
    for (; frames < 600; ++frames) {
      Step();
      turned += WrapAngle(r.heading_rad - heading);
      heading = r.heading_rad;
      rate_sum += kGravity * std::tan(-r.bank_rad) / r.airspeed_mps;
      worst_sideslip = std::max(worst_sideslip, std::fabs(Sideslip()));
    }
    const double rate = turned / (frames * kFrame);
    const double expected = rate_sum / frames;
    // A little under: the rudder that holds the yaw rate pushes the tail
    // outwards.
    EXPECT_NEAR(rate, expected, 0.05 * std::fabs(expected));
    EXPECT_LT(worst_sideslip, 0.5 * kDeg);
    t_ = 0.0;
  }
}

// Landing from the side, from either side, from behind the approach, from
// above and below the glide path: touchdown in the touchdown zone near the
// centreline, and a stop on the runway.
TEST_F(ZelvarFlight, LandsOnTheRunwayFromAnywhereBeforeIt) {
  struct Case {
    double along, right, heading, altitude;
  };
  const Case cases[] = {
      {-6000, 0, 90, 330},      // on the glide path
      {-8000, -2000, 90, 400},  // left of the centreline, parallel
      {-8000, 3000, 0, 400},    // right of it, flying across it
      {-10000, 0, 270, 500},    // on it, flying away
      {-6000, 500, 90, 200},    // below the glide path
  };
  for (const Case& c : cases) {
    char start[160];
    std::snprintf(start, sizeof start,
                  "start = \"flight\"\nrunway = \"Home 09\"\nalong = %g\n"
                  "right = %g\nheading = %g\naltitude = %g\nairspeed = 65",
                  c.along, c.right, c.heading, c.altitude);
    SCOPED_TRACE(start);
    Start(start, "land = { runway = \"Home 09\" }");
    const Vector3d at_start = body_->body.position;
    EXPECT_NEAR(Home09().DistancePast(at_start), c.along, 1e-6);
    EXPECT_NEAR(Home09().OffsetRight(at_start), c.right, 1e-6);

    double sink = 0.0;
    while (!body_->readings.ground_contact && t_ < 400.0) {
      sink = -body_->readings.vertical_speed_mps;
      Step();
    }
    ASSERT_TRUE(body_->readings.ground_contact);
    const Vector3d touchdown = body_->body.position;
    EXPECT_GT(Home09().DistancePast(touchdown), 150.0);
    EXPECT_LT(Home09().DistancePast(touchdown), 900.0);
    EXPECT_LT(std::fabs(Home09().OffsetRight(touchdown)), 5.0);
    EXPECT_LT(sink, 1.0);

    for (double end = t_ + 60.0; t_ < end && !Stopped(body_->readings);) {
      Step();
    }
    EXPECT_TRUE(Stopped(body_->readings));
    EXPECT_TRUE(Home09().Contains(body_->body.position));
    EXPECT_LT(std::fabs(Home09().OffsetRight(body_->body.position)), 3.0);
    t_ = 0.0;
    autopilot_ = Autopilot();
  }
}

// Flying to a point: she gets there whichever way she faced, and flies on
// along her track once there, instead of circling it.
TEST_F(ZelvarFlight, FliesToAPointAndOnPastIt) {
  Start("start = \"flight\"\naltitude = 800\nairspeed = 80\nheading = 180",
        "autopilot = { fly_to = { east = 6000, north = 4000 }, "
        "altitude = 800, airspeed = 80 }");
  const Vector3d point(6000.0, 0.0, 4000.0);
  double closest = 1e9;
  for (int s = 0; s < 200; ++s) {
    Fly(1.0);
    closest = std::min(closest, GroundDistance(body_->body.position, point));
  }
  EXPECT_LT(closest, 250.0);
  const double track = Track(*body_);
  Fly(30.0);
  EXPECT_NEAR(WrapAngle(Track(*body_) - track), 0.0, 2.0 * kDeg);
  EXPECT_GT(GroundDistance(body_->body.position, point), 2000.0);
}

TEST(NavigationTest, CentrelineTrackTurnsTowardsTheLineFromEitherSide) {
  Runway runway;  // heading north from the origin
  runway.heading_rad = 0.0;
  EXPECT_DOUBLE_EQ(CentrelineTrack(runway, {0, 0, -5000}), 0.0);
  // West of a northbound runway is left of it: the track turns right.
  EXPECT_GT(CentrelineTrack(runway, {-300, 0, -5000}), 10.0 * kDeg);
  EXPECT_LT(CentrelineTrack(runway, {300, 0, -5000}), -10.0 * kDeg);
  // Far off, the intercept is at most 45°.
  EXPECT_NEAR(CentrelineTrack(runway, {-1e6, 0, 0}), 45.0 * kDeg, 0.1 * kDeg);
  // 3° above the aim point 300 m past the threshold.
  EXPECT_NEAR(GlidePathHeight(runway, 3.0 * kDeg, 300.0, {0, 0, -700}),
              1000.0 * std::tan(3.0 * kDeg), 1e-9);
}

TEST(TriggerTest, HeadingsTracksAndDistances) {
  SimulatedVessel v;
  v.readings.heading_rad = 359.0 * kDeg;
  v.body.position = Vector3d(300.0, 500.0, 400.0);
  v.body.velocity = Vector3d(50.0, 0.0, 0.0);  // tracking east
  struct Case {
    const char* when;
    bool holds;
  };
  const Case cases[] = {
      {"heading = 2", true},  // across north
      {"heading = 10", false},
      {"heading = 10, tolerance = 12", true},
      {"track = 90", true},
      {"track = 270", false},
      {"distance_to = { east = 0, north = 0 }, within = 500", true},
      {"distance_to = { east = 0, north = 0 }, within = 499", false},
      {"distance_to = { east = 0, north = 0 }, beyond = 499", true},
      {"distance_to = \"Home 09\", along = 150, within = 500", true},
      {"distance_to = \"Home 09\", beyond = 610", false},
  };
  for (const Case& c : cases) {
    const Scenario s = ParseScenario(
        std::string("[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nwhen = { ") +
            c.when + " }\n",
        "t.toml");
    EXPECT_EQ(ConditionsHold(s.vessels[0].timeline[0].when, v), c.holds)
        << c.when;
  }
}

TEST(PlacementTest, VesselsStartOnTheirPlacesAndNeverOnEachOther) {
  const Scenario s = ParseScenario(R"(
[[airfield]]
name = "Field"
[[airfield.runway]]
name = "36"
threshold = { east = 1000, north = 2000 }
heading = 0
[[airfield.parking]]
name = "stand 2"
position = { east = 1040, north = 2100 }
heading = 270
[[vessel]]
name = "A"
module = "Z"
runway = "Field 36"
along = 100
[[vessel]]
name = "B"
module = "Z"
parking = "Field stand 2"
[[vessel]]
name = "C"
module = "Z"
runway = "Field 36"
along = 120
)",
                                   "p.toml");
  SimulatedVessel a, b, c;
  for (SimulatedVessel* v : {&a, &b, &c}) v->description.size_m = 5.0;
  PlaceVessel(a, s.vessels[0], {}, s.file);
  EXPECT_NEAR(a.body.position.x(), 1000.0, 1e-9);
  EXPECT_NEAR(a.body.position.z(), 2100.0, 1e-9);
  EXPECT_NEAR(a.readings.heading_rad, 0.0, 1e-9);
  PlaceVessel(b, s.vessels[1], {{&a, &s.vessels[0]}}, s.file);
  EXPECT_NEAR(b.body.position.x(), 1040.0, 1e-9);
  EXPECT_NEAR(b.readings.heading_rad, 270.0 * kDeg, 1e-9);
  try {
    PlaceVessel(c, s.vessels[2], {{&a, &s.vessels[0]}, {&b, &s.vessels[1]}},
                s.file);
    ADD_FAILURE() << "C stands on A";
  } catch (const ScenarioError& error) {
    EXPECT_THAT(error.what(),
                HasSubstr("p.toml:21: 'C' starts 20 m from 'A' (line 12)"));
  }
}

// A bank hold has no heading to steer by: on the ground it must leave the
// nose wheel alone, not turn towards a heading held long ago (or north).
TEST(AutopilotTest, ABankHoldOnTheGroundDoesNotSteer) {
  for (const double stale_heading : {0.0, 90.0, 270.0}) {
    SimulatedVessel vessel;
    vessel.readings.ground_contact = true;
    vessel.readings.airspeed_mps = 20.0;
    vessel.readings.heading_rad = 180.0 * M_PI / 180.0;
    Autopilot autopilot;
    AutopilotCommand heading;
    heading.heading_deg = stale_heading;
    autopilot.Apply(heading);
    AutopilotCommand bank;
    bank.bank_deg = 20.0;
    autopilot.Apply(bank);
    autopilot.Fly(vessel, 1.0 / 60.0);
    EXPECT_EQ(vessel.controls.rudder, 0.0) << stale_heading;
    EXPECT_EQ(vessel.controls.aileron, 0.0) << stale_heading;
  }
}

}  // namespace
}  // namespace flight_host
