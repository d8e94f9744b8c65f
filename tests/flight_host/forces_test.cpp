// The force sources' signs and the tyres' grip, on the built Zelvar module
// flown by the physics back end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "flight_host/physics/forces/airfoils.h"
#include "flight_host/physics/forces/control_surfaces.h"
#include "flight_host/physics/forces/gravity.h"
#include "flight_host/physics/forces/thrust.h"
#include "flight_host/physics/forces/touchdown.h"
#include "flight_host/physics/forces/weathervane.h"
#include "tests/flight_host/zelvar_physics.h"

namespace flight_host {
namespace {

// ---- Signs ----------------------------------------------------------------

// The sign of each component, '0' where it is nought next to the largest.
std::string Signs(const Vector3d& v, double scale) {
  std::string signs;
  for (int i = 0; i < 3; ++i) {
    signs += std::fabs(v[i]) <= 1e-9 * scale ? '0' : v[i] > 0.0 ? '+' : '-';
  }
  return signs;
}

// Expected signs of x, y, z: '+', '-', '0', or '.' for any.
bool SignsMatch(const std::string& actual, const std::string& expected) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (expected[i] != '.' && expected[i] != actual[i]) return false;
  }
  return true;
}

// The airflow in the vessel frame for an angle of attack (nose above the
// flight path) and a sideslip (the vessel moving to its right).
Vector3d Airflow(double alpha_deg, double beta_deg) {
  const double a = alpha_deg * kDeg, b = beta_deg * kDeg;
  return 100.0 * Vector3d(std::sin(b), -std::sin(a) * std::cos(b),
                          std::cos(a) * std::cos(b));
}

struct SignRow {
  const char* name;
  ForceSource source;
  Quaterniond attitude;
  Vector3d airflow;  // vessel frame
  Controls controls;
  double throttle_level;
  const char* force;   // vessel frame: x right, y up, z forward
  const char* torque;  // -x noses up, +y yaws right, -z rolls right
};

Controls With(double Controls::*control, double level) {
  Controls c;
  c.*control = level;
  return c;
}

TEST_F(ZelvarPhysicsTest, ForceSourcesPushTheWayTheirInputsSay) {
  vessel_->clbkPostStep(0.0, 1.0 / 60.0, 51000.0);  // sets the thrust ceiling
  const Quaterniond level = Attitude(0, 0);
  const Vector3d ahead = Airflow(0, 0);
  const Controls none;
  const SignRow rows[] = {
      // Airfoils: the wing lifts with angle of attack, behind the centre of
      // mass, so it also pitches the nose down (stable); the fins push
      // against sideslip and, behind it, turn the nose into the airflow.
      {"angle of attack lifts the wing", AirfoilWrench, level, Airflow(5, 0),
       none, 0, "0+-", "+00"},
      {"negative angle of attack pushes the wing down", AirfoilWrench, level,
       Airflow(-5, 0), none, 0, "0--", "-00"},
      {"moving right, the fins push left and yaw the nose right", AirfoilWrench,
       level, Airflow(0, 5), none, 0, "-.-", ".+0"},
      {"moving left, the fins push right and yaw the nose left", AirfoilWrench,
       level, Airflow(0, -5), none, 0, "+.-", ".-0"},
      // Control surfaces, all behind the centre of mass.
      {"positive elevator noses up", ControlSurfaceWrench, level, ahead,
       With(&Controls::elevator, 1), 0, "0-0", "-00"},
      {"negative elevator noses down", ControlSurfaceWrench, level, ahead,
       With(&Controls::elevator, -1), 0, "0+0", "+00"},
      {"positive elevator trim noses up", ControlSurfaceWrench, level, ahead,
       With(&Controls::elevator_trim, 1), 0, "0-0", "-00"},
      {"negative elevator trim noses down", ControlSurfaceWrench, level, ahead,
       With(&Controls::elevator_trim, -1), 0, "0+0", "+00"},
      {"positive aileron rolls right", ControlSurfaceWrench, level, ahead,
       With(&Controls::aileron, 1), 0, "000", "00-"},
      {"negative aileron rolls left", ControlSurfaceWrench, level, ahead,
       With(&Controls::aileron, -1), 0, "000", "00+"},
      // The rudder sits above the centre of mass: it rolls a little too.
      {"positive rudder yaws right", ControlSurfaceWrench, level, ahead,
       With(&Controls::rudder, 1), 0, "-00", "0++"},
      {"negative rudder yaws left", ControlSurfaceWrench, level, ahead,
       With(&Controls::rudder, -1), 0, "+00", "0--"},
      // The vessel frame turns with the vessel: attitude changes nothing.
      {"inverted, positive elevator still noses up", ControlSurfaceWrench,
       Attitude(0, 180), ahead, With(&Controls::elevator, 1), 0, "0-0", "-00"},
      {"climbing and banked, positive aileron still rolls right",
       ControlSurfaceWrench, Attitude(30, 45), ahead,
       With(&Controls::aileron, 1), 0, "000", "00-"},
      // The moment scales: the nose turns into the airflow, and sideslip
      // raises the wing it moves towards.
      {"angle of attack: the pitch moment lowers the nose", WeathervaneWrench,
       level, Airflow(5, 0), none, 0, "000", "+00"},
      {"moving right: the bank moment raises the right wing", WeathervaneWrench,
       level, Airflow(0, 5), none, 0, "000", "00+"},
      {"throttle pushes forward along the centre line", ThrustWrench, level,
       ahead, none, 1, "00+", "000"},
      {"nose up, gravity pulls towards the tail", GravityWrench,
       Attitude(20, 0), ahead, none, 0, "0--", "000"},
      {"banked right, gravity pulls towards the right wing", GravityWrench,
       Attitude(0, 30), ahead, none, 0, "+-0", "000"},
  };
  for (const SignRow& row : rows) {
    PlaceInFlight(body_, 1000.0, 0.0, 0.0);
    body_.body.orientation = row.attitude;
    body_.body.velocity = row.attitude * row.airflow;
    body_.controls = row.controls;
    for (Thruster& t : body_.description.thrusters) {
      t.level = row.throttle_level;
    }
    const Wrench w = row.source(InputsOf(body_));
    const double scale = std::max({w.force.cwiseAbs().maxCoeff(),
                                   w.torque.cwiseAbs().maxCoeff(), 1e-300});
    const std::string force = Signs(w.force, scale);
    const std::string torque = Signs(w.torque, scale);
    EXPECT_TRUE(SignsMatch(force, row.force) && SignsMatch(torque, row.torque))
        << row.name << ": force " << force << " (" << w.force.transpose()
        << "), torque " << torque << " (" << w.torque.transpose()
        << "); expected force " << row.force << ", torque " << row.torque;
  }
}

// ---- Control surface animations ---------------------------------------------

// The module hands the host its rudder, elevator and aileron animations with
// the control surfaces; the host turns them with the surfaces' deflections.
TEST_F(ZelvarPhysicsTest, ControlSurfaceAnimationsShowTheirDeflections) {
  const auto animation = [this](AIRCTRL_TYPE type) {
    for (const ControlSurface& s : body_.description.surfaces) {
      if (s.type == type) return s.animation;
    }
    ADD_FAILURE() << "no surface of type " << type;
    return 0u;
  };
  const UINT elevator = animation(AIRCTRL_ELEVATOR);
  const UINT rudder = animation(AIRCTRL_RUDDER);
  ASSERT_EQ(animation(AIRCTRL_ELEVATORTRIM), elevator);
  std::vector<UINT> ailerons;
  for (const ControlSurface& s : body_.description.surfaces) {
    if (s.type == AIRCTRL_AILERON) ailerons.push_back(s.animation);
  }
  ASSERT_EQ(ailerons.size(), 2u);
  struct Row {
    const char* name;
    Controls controls;
    double elevator, rudder, ailerons;  // the animations' states
  };
  Controls trimmed = With(&Controls::elevator_trim, 0.6);
  Controls stops = trimmed;
  stops.elevator = 0.9;
  const Row rows[] = {
      {"centred", Controls(), 0.5, 0.5, 0.5},
      {"full nose-up elevator", With(&Controls::elevator, 1), 1.0, 0.5, 0.5},
      {"nose-down elevator", With(&Controls::elevator, -0.5), 0.25, 0.5, 0.5},
      {"trim alone: its share of the elevator's travel", trimmed,
       0.5 * (1.0 + 0.6 * kTrimTravel), 0.5, 0.5},
      {"elevator and trim, up to the stops", stops, 1.0, 0.5, 0.5},
      {"full left rudder", With(&Controls::rudder, -1), 0.5, 0.0, 0.5},
      {"aileron: both ailerons' animations", With(&Controls::aileron, 0.4), 0.5,
       0.5, 0.7},
  };
  for (const Row& row : rows) {
    PlaceInFlight(body_, 1000.0, 80.0, 0.0);
    body_.controls = row.controls;
    Fly(1.0 / 60.0);
    const std::vector<double>& a = body_.description.animations;
    EXPECT_DOUBLE_EQ(a[elevator], row.elevator) << row.name;
    EXPECT_DOUBLE_EQ(a[rudder], row.rudder) << row.name;
    for (UINT aileron : ailerons) {
      EXPECT_DOUBLE_EQ(a[aileron], row.ailerons) << row.name;
    }
  }
}

// ---- Ground friction --------------------------------------------------------

// Frames as scenarios fly them: the host splits each into steps of at most
// 1/240 s.
struct FrameRate {
  const char* name;
  double dt;
  double time_acceleration;
};
constexpr FrameRate kFrameRates[] = {{"60 Hz", 1.0 / 60.0, 1.0},
                                     {"20 Hz", 1.0 / 20.0, 1.0},
                                     {"60 Hz at 10x", 1.0 / 6.0, 10.0}};

TEST_F(ZelvarPhysicsTest, BrakedRunUpDoesNotCreep) {
  for (const FrameRate& rate : kFrameRates) {
    for (const double throttle : {0.1, 0.3}) {
      SCOPED_TRACE(std::string(rate.name) + ", throttle " +
                   std::to_string(throttle));
      host_.set_time_acceleration(rate.time_acceleration);
      PlaceOnGround(body_, 90.0 * kDeg);
      body_.controls.brakes = 1.0;
      body_.controls.throttle = throttle;
      Fly(5.0, rate.dt);  // the tyres give a little under the thrust
      const Vector3d held = body_.body.position;
      Fly(10.0, rate.dt);
      ASSERT_DOUBLE_EQ(body_.ThrustLevel(), throttle);
      ASSERT_GT(body_.MaxThrust(), 0.0);
      EXPECT_LT((body_.body.position - held).norm(), 1e-3);
      EXPECT_LT(body_.readings.ground_speed_mps, 1e-4);
    }
  }
}

TEST_F(ZelvarPhysicsTest, BrakesStopARollAndTheAircraftStaysStopped) {
  for (const FrameRate& rate : kFrameRates) {
    SCOPED_TRACE(rate.name);
    host_.set_time_acceleration(rate.time_acceleration);
    PlaceOnGround(body_, 0.0);
    body_.body.velocity = Vector3d(0.0, 0.0, 15.0);
    body_.controls.brakes = 1.0;
    Fly(10.0, rate.dt);
    // The braked mains carry their share of the weight less what braking
    // moves onto the nose wheel: a = mu g share / (1 + mu height / base).
    const Vector3d nose = body_.description.touchdown[0];
    const Vector3d main = body_.description.touchdown[1];
    const double base = nose.z() - main.z();
    const double mu = kBrakeFriction + kRollingFriction;
    const double a =
        mu * kGravity * (nose.z() / base) / (1.0 + mu * -main.y() / base);
    EXPECT_NEAR(body_.body.position.z(), 15.0 * 15.0 / (2.0 * a), 1.0);
    const Vector3d stopped = body_.body.position;
    Fly(10.0, rate.dt);
    EXPECT_LT((body_.body.position - stopped).norm(), 1e-4);
    EXPECT_LT(body_.readings.ground_speed_mps, 1e-5);
  }
}

TEST_F(ZelvarPhysicsTest, AtRestWithoutThrustNothingMoves) {
  for (const FrameRate& rate : kFrameRates) {
    SCOPED_TRACE(rate.name);
    host_.set_time_acceleration(rate.time_acceleration);
    PlaceOnGround(body_, 0.0);
    Fly(5.0, rate.dt);  // settles on its springs
    const Vector3d rest = body_.body.position;
    double fastest = 0.0;
    for (int second = 0; second < 60; ++second) {
      Fly(1.0, rate.dt);
      fastest = std::max(fastest, body_.body.velocity.norm());
    }
    EXPECT_LT((body_.body.position - rest).norm(), 1e-6);
    EXPECT_LT(fastest, 1e-6);
    EXPECT_LT(body_.body.angular_velocity.norm(), 1e-6);
  }
}

// The ground is flat: a side force at the centre of mass stands for the
// weight's pull down a sideways slope (0.3 of the weight: 17 degrees).
// Within the tyres' side grip (0.8 of the load) the aircraft stays put;
// beyond it, it slides. Pushes past 0.64 of the weight at the centre of mass
// would tip the aircraft over first, so the larger ones push at the wheels.
TEST_F(ZelvarPhysicsTest, SideGripHoldsWithinTheTyresLimitAndNotBeyond) {
  struct Row {
    double side_force_of_weight;
    bool at_wheels;
    bool holds;
  };
  for (const Row row :
       {Row{0.3, false, true}, Row{0.6, true, true}, Row{0.9, true, false}}) {
    SCOPED_TRACE(row.side_force_of_weight);
    PlaceOnGround(body_, 0.0);
    Fly(2.0);
    const double height =
        row.at_wheels ? body_.description.touchdown[1].y() : 0.0;
    const auto push = [&](double seconds) {
      for (long frame = 0; frame < std::lround(seconds * 60); ++frame) {
        host_.AddForce(PhysicsBackend::HandleOf(body_),
                       {row.side_force_of_weight * Weight(), 0.0, 0.0},
                       {0.0, height, 0.0});
        Fly(1.0 / 60.0);
      }
    };
    const Vector3d before = body_.body.position;
    // The aircraft leans on its springs, by centimetres, and the tyres give,
    // by millimetres; then nothing moves.
    push(2.0);
    const Vector3d given = body_.body.position;
    push(5.0);
    if (row.holds) {
      EXPECT_LT((given - before).norm(), 0.05);
      EXPECT_LT((body_.body.position - given).norm(), 1e-4);
      EXPECT_LT(body_.readings.ground_speed_mps, 1e-5);
    } else {
      EXPECT_GT(body_.body.position.x() - before.x(), 1.0);
    }
  }
}

}  // namespace
}  // namespace flight_host
