// The ground under the built Zelvar: the airframe's own contact points keep
// every part of her above it, a raised gear leaves her on her nose, and a
// strike is judged a crash from what the host sees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "flight_host/physics/contact_points.h"
#include "flight_host/physics/crash.h"
#include "tests/flight_host/zelvar_physics.h"

namespace flight_host {
namespace {

using ::testing::HasSubstr;

class GroundContactTest : public ZelvarPhysicsTest {
 protected:
  // The lowest contact point of `body`, m above the ground.
  double LowestPoint(const BodyState& body) const {
    double lowest = std::numeric_limits<double>::infinity();
    const Description& d = body_.description;
    for (std::size_t i = 0; i < ContactSlotCount(d); ++i) {
      const ContactPoint c = ContactPointAt(d, i);
      if (c.kind == ContactPoint::kNone) continue;
      lowest =
          std::min(lowest, (body.position + body.orientation * c.point).y());
    }
    return lowest;
  }
  // Whether the contact point named `name` lies on the ground.
  bool OnTheGround(const std::string& name) const {
    const Description& d = body_.description;
    for (std::size_t i = 0; i < ContactSlotCount(d); ++i) {
      if (ContactPointAt(d, i).name == name) return body_.body.grips[i].held;
    }
    ADD_FAILURE() << "no contact point " << name;
    return false;
  }
  // Heading north at `attitude`, moving at `speed_mps` along a path
  // `path_deg` above the horizon, the lowest point `clearance_m` up.
  void Strike(const Quaterniond& attitude, double speed_mps, double path_deg,
              double clearance_m) {
    PlaceInFlight(body_, 100.0, 0.0, 0.0);
    body_.body.orientation = attitude;
    body_.body.velocity = speed_mps * Vector3d(0.0, std::sin(path_deg * kDeg),
                                               std::cos(path_deg * kDeg));
    body_.body.position.y() += clearance_m - LowestPoint(body_.body);
    UpdateReadings(body_);
  }
  // Flies until the ground wrecks her, `seconds` at most.
  void FlyUntilCrash(double seconds) {
    for (int frame = 0; frame < std::lround(seconds * 60) && !body_.crash;
         ++frame) {
      Fly(1.0 / 60.0);
    }
  }
  // Raises or lowers the gear with the module's key, at rest.
  void GearAtRest(bool up) {
    PlaceOnGround(body_, 0.0);
    const bool raised = body_.description.touchdown[0].y() >
                        body_.description.touchdown_lowest_y[0] + 0.5;
    if (raised != up) {
      char keys[256] = {};
      vessel_->clbkConsumeBufferedKey(OAPI_KEY_G, true, keys);
    }
    Fly(10.0);  // 401 steps of gear travel, then settling
  }
};

TEST_F(GroundContactTest,
       AStrikeIsACrashBySinkRateAirframeAtSpeedOrUpsideDown) {
  struct Row {
    const char* name;
    double pitch_deg, bank_deg;
    double speed_mps, path_deg;
    std::optional<Crash::Cause> crash;
    const char* touched;  // among the crash's points, or on the ground after
    bool gear_up = false;
    bool crash_at_strike = true;  // else later, as she rolls on
  };
  const Row rows[] = {
      {"a normal landing, sinking 0.4 m/s", 3, 0, 65, -0.35, std::nullopt,
       "left main wheel"},
      {"a firm landing, sinking 3 m/s", 3, 0, 65, -2.6, std::nullopt,
       "right main wheel"},
      {"a hard landing, sinking 5 m/s", 3, 0, 65, -4.4, Crash::kSinkRate,
       "main wheel"},
      {"a 43 degree dive at 117 m/s", -43, 0, 117, -43, Crash::kSinkRate,
       "nose wheel"},
      {"a wing tip on the take-off roll", 0, 35, 50, 0, Crash::kAirframeAtSpeed,
       "right wing tip"},
      {"rolled onto her back", 0, 180, 5, 0, Crash::kUpsideDown, "top"},
      // The mains are fixed: she lands on them, and the nose comes down.
      {"a landing with the gear up", 3, 0, 60, -1, Crash::kAirframeAtSpeed,
       "nose", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GearAtRest(row.gear_up);
    Strike(Attitude(row.pitch_deg, row.bank_deg), row.speed_mps, row.path_deg,
           0.05);
    FlyUntilCrash(5.0);
    if (!row.crash) {
      EXPECT_FALSE(body_.crash) << body_.crash->touched;
      EXPECT_TRUE(OnTheGround(row.touched));
      EXPECT_GT(LowestPoint(body_.body), -0.3);
      continue;
    }
    ASSERT_TRUE(body_.crash);
    const Crash& crash = *body_.crash;
    EXPECT_EQ(crash.cause, *row.crash) << CauseText(crash.cause);
    EXPECT_THAT(crash.touched, HasSubstr(row.touched));
    if (!row.crash_at_strike) continue;
    // The figures are the vessel's as it struck, a step's motion at most
    // into the ground.
    EXPECT_NEAR(crash.speed_mps, row.speed_mps, 1.0);
    EXPECT_NEAR(crash.sink_mps, -row.speed_mps * std::sin(row.path_deg * kDeg),
                1.2);
    EXPECT_GT(LowestPoint(crash.body), -row.speed_mps / 240.0 - 0.05);
  }
}

// On her back she rests on her airframe, its top on the ground, where she
// once sank 1.8 m into it, until her wheels, above her, reached it.
TEST_F(GroundContactTest, UpsideDownSheRestsOnHerAirframe) {
  Strike(Attitude(0, 180), 0.0, 0.0, 0.5);
  Fly(10.0);
  ASSERT_TRUE(body_.crash);
  EXPECT_EQ(body_.crash->cause, Crash::kUpsideDown);
  EXPECT_LT(body_.readings.ground_speed_mps, 0.01);
  EXPECT_GT(LowestPoint(body_.body), -0.05);
  EXPECT_GT(body_.body.position.y(), 0.5);
  EXPECT_TRUE(OnTheGround("top"));
}

// The module lets the gear up at rest: the nose comes down onto the
// airframe, which slides, where it once rolled on the raised nose point as
// if on a wheel. A push the wheels roll under does not move her; pushed
// along at a walk she scrapes to a stop; faster, the airframe is torn up.
TEST_F(GroundContactTest, GearUpAtRestSheSitsOnHerNoseAndSlidesOnlyHard) {
  enum Motion { kRolls, kStaysPut, kStops };
  struct Row {
    const char* name;
    bool gear_up;
    double throttle;
    double speed_mps;  // pushed along at the start
    Motion motion;     // over the 9 s after the first
    std::optional<Crash::Cause> crash;
  };
  const Row rows[] = {
      {"gear down, a little power rolls her", false, 0.03, 0.0, kRolls,
       std::nullopt},
      {"gear up, the same power does not", true, 0.03, 0.0, kStaysPut,
       std::nullopt},
      {"gear up, pushed at a walk she scrapes to a stop", true, 0.0, 3.0,
       kStops, std::nullopt},
      {"gear up at 20 m/s the airframe is torn up", true, 0.0, 20.0, kRolls,
       Crash::kAirframeAtSpeed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    GearAtRest(row.gear_up);
    // A raised touchdown point is no wheel.
    EXPECT_EQ(ContactPointAt(body_.description, 0).wheel(), !row.gear_up);
    if (row.gear_up) {
      ASSERT_FALSE(body_.crash);
      EXPECT_LT(body_.readings.pitch_rad, -10.0 * kDeg);
      EXPECT_TRUE(OnTheGround("nose"));
      EXPECT_GT(LowestPoint(body_.body), -0.1);
    }
    Vector3d ahead = body_.body.orientation * Vector3d::UnitZ();
    ahead.y() = 0.0;
    body_.body.velocity = ahead.normalized() * row.speed_mps;
    body_.controls.throttle = row.throttle;
    Fly(1.0);
    const Vector3d from = body_.body.position;
    Fly(9.0);
    body_.controls.throttle = 0.0;
    EXPECT_EQ(body_.crash.has_value(), row.crash.has_value());
    if (row.crash && body_.crash) {
      EXPECT_EQ(body_.crash->cause, *row.crash);
    }
    if (row.crash) continue;
    switch (row.motion) {
      case kRolls:
        EXPECT_GT(body_.readings.ground_speed_mps, 0.5);
        break;
      case kStaysPut:
        EXPECT_LT((body_.body.position - from).norm(), 0.01);
        break;
      case kStops:
        EXPECT_LT(body_.readings.ground_speed_mps, 0.01);
        break;
    }
  }
}

// The host has no mesh: it takes the airframe's reach from what the module
// placed outside - the hinges of its moving parts, where its propeller mesh
// sits, and where its canopy's drag acts.
TEST_F(GroundContactTest, TheAirframeReachesAsFarAsThePartsTheModulePlaced) {
  const std::vector<AirframePoint>& airframe = body_.description.airframe;
  ASSERT_EQ(airframe.size(), kAirframeSlots);
  const auto at = [&](const std::string& name) {
    for (const AirframePoint& a : airframe) {
      if (a.name == name) return a.point;
    }
    ADD_FAILURE() << "no " << name;
    return Vector3d(Vector3d::Zero());
  };
  // The nose gear's hinge: ahead of the nose wheel.
  EXPECT_GT(at("nose").z(), body_.description.touchdown[0].z() + 0.5);
  // The propeller mesh's place, behind the hub it turns about.
  EXPECT_NEAR(at("tail").z(), -2.85, 1e-6);
  // The rudders' hinges, on the winglets at the tips.
  EXPECT_LT(at("left wing tip").x(), -5.5);
  EXPECT_GT(at("right wing tip").x(), 5.5);
  // The canopy's drag, above the cockpit.
  EXPECT_EQ(at("top"), Vector3d(0.0, 1.0, 0.0));
}

}  // namespace
}  // namespace flight_host
