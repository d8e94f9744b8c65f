// Reading scenarios: what a good one gives, and how a bad one is refused.
#include "flight_host/scenario/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flight_host/scenario/default_scenario.h"

namespace flight_host {
namespace {

using ::testing::HasSubstr;

// One scenario that sets nearly every kind of field: simulation settings, a vessel that starts in
// flight with an animation state, a timed event with keys and an autopilot, and a conditional
// event with an approach.
TEST(ScenarioTest, ReadsSettingsVesselsAndTimelines) {
  const Scenario s = ParseScenario(R"(
title = "test"
[simulation]
frame_rate = 30
duration = 100
[[vessel]]
name = "A"
module = "Zelvar"
start = "flight"
altitude = 500
airspeed = 80
animations = { gear = 1 }
[[vessel.event]]
at = 2
keys = ["G", "0x24"]
autopilot = { altitude = 600, heading = 180, airspeed = 90 }
[[vessel.event]]
when = { altitude_below = 100, on_ground = false }
approach = { airspeed = 60 }
)",
                                   "test.toml");
  EXPECT_EQ(s.frame_rate_hz, 30.0);
  // The scenario gives no time acceleration, so this checks that the value stays at 1.0.
  EXPECT_EQ(s.time_acceleration, 1.0);
  ASSERT_EQ(s.vessels.size(), 1u);
  const VesselPlan& v = s.vessels[0];
  EXPECT_TRUE(v.in_flight);
  EXPECT_EQ(v.animation_names.at("gear"), 1);
  ASSERT_EQ(v.timeline.size(), 2u);
  // A key can be given by name or as a hex code: "G" resolves to 0x22, and "0x24" is kept as that
  // code.
  EXPECT_EQ(v.timeline[0].keys, (std::vector<DWORD>{0x22, 0x24}));
  EXPECT_EQ(v.timeline[0].autopilot->altitude_m, 600.0);
  EXPECT_EQ(v.timeline[0].line, 13);
  EXPECT_EQ(v.timeline[1].when.altitude_below, 100.0);
  // An 'approach' table comes out as an autopilot command with its approach flag set. The descent
  // rate of 3.0 is not in the text, so it is filled in as a default.
  EXPECT_TRUE(v.timeline[1].autopilot->approach);
  EXPECT_EQ(v.timeline[1].autopilot->descent_rate_mps, 3.0);
}

// A scenario that declares no airfield has the home runway, and a vessel
// that names no place stands on it where the origin is, facing along it.
TEST(ScenarioTest, PlacesResolveOnTheWorldsRunwaysAndSpots) {
  // Vessel A names no place and no start, so it should stand on the runway. Vessel B is placed
  // relative to the home runway with 'along' and 'right', and its events refer to the runway by
  // its full name.
  const Scenario s = ParseScenario(R"(
[[vessel]]
name = "A"
module = "Z"
[[vessel]]
name = "B"
module = "Z"
start = "flight"
runway = "Home 09"
along = -8000
right = -2000
altitude = 400
[[vessel.event]]
autopilot = { fly_to = "Home 09", along = -7000, right = 100 }
[[vessel.event]]
land = { runway = "Home 09", glide_slope = 4 }
)",
                                   "w.toml");
  ASSERT_EQ(s.world.runways.size(), 1u);
  const Runway& home = s.world.runways[0];
  EXPECT_EQ(home.FullName(), "Home 09");
  // The threshold of -150 east and the 2400 m length are the home runway's own values; the
  // scenario declares no airfield.
  EXPECT_EQ(home.threshold_east_m, -150.0);
  EXPECT_EQ(home.length_m, 2400.0);
  const VesselPlan& a = s.vessels[0];
  EXPECT_FALSE(a.in_flight);
  EXPECT_NEAR(a.east_m, 0.0, 1e-9);
  EXPECT_NEAR(a.north_m, 0.0, 1e-9);
  // Runway 09 faces east, so a vessel placed on it gets a heading of 90 degrees.
  EXPECT_NEAR(a.heading_deg, 90.0, 1e-9);
  // Runway 09 points east: its right is south.
  const VesselPlan& b = s.vessels[1];
  EXPECT_TRUE(b.in_flight);
  // East is the threshold plus along: -150 + -8000 = -8150. A right of -2000 on an east-facing
  // runway points north, so north is +2000.
  EXPECT_NEAR(b.east_m, -8150.0, 1e-9);
  EXPECT_NEAR(b.north_m, 2000.0, 1e-9);
  const Vector3d to = *b.timeline[0].autopilot->fly_to;
  // The fly_to target follows the same sums: -150 - 7000 = -7150 east. A right of 100 is south,
  // which shows up as z = -100, so z runs north in this vector.
  EXPECT_NEAR(to.x(), -7150.0, 1e-9);
  EXPECT_NEAR(to.z(), -100.0, 1e-9);
  const AutopilotCommand& land = *b.timeline[1].autopilot;
  ASSERT_TRUE(land.land.has_value());
  EXPECT_EQ(land.land->runway.FullName(), "Home 09");
  EXPECT_EQ(land.land->glide_slope_deg, 4.0);
  // The aim point of 300 m is not given in the text, so it comes from the default.
  EXPECT_EQ(land.land->aim_m, 300.0);
}

TEST(ScenarioTest, BuiltInCircuitParses) {
  // The built-in scenario goes through the same parser, and "<built-in>" is the name that would
  // appear in its error messages.
  const Scenario s = ParseScenario(kDefaultScenario, "<built-in>");
  ASSERT_EQ(s.vessels.size(), 1u);
  EXPECT_EQ(s.vessels[0].module, "Zelvar");
  EXPECT_EQ(s.frame_rate_hz, 60.0);
}

// Each text must be refused with a ScenarioError. The message is matched as a substring, so some
// cases check only the "file:line:" prefix and others only the wording.
TEST(ScenarioTest, ErrorsNameTheFileTheLineAndTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The 'speed' text appears twice on purpose: once to check the line and key, and once to check
  // the list of allowed keys that follows.
  const Case cases[] = {
      {"[simulation\n", "s.toml:1: "},
      {"[[vessel]]\nmodule = \"Z\"\ncolour = 1\n",
       "s.toml:3: unknown key 'colour'"},
      {"[simulation]\nframe_rate = 0\n[[vessel]]\nmodule = \"Z\"\n",
       "s.toml:2: 'frame_rate' must lie between 1 and 10000"},
      {"[simulation]\nframe_rate = \"fast\"\n[[vessel]]\nmodule = \"Z\"\n",
       "s.toml:2: 'frame_rate' must be a number"},
      {"title = \"no vessel\"\n", "s.toml:1: a scenario needs at least one"},
      {"[[vessel]]\nname = \"A\"\n", "s.toml:1: a vessel needs a 'module'"},
      {"[[vessel]]\nmodule = \"Z\"\nstart = \"orbit\"\n",
       "s.toml:3: 'start' must be \"runway\" or \"flight\""},
      {"[[vessel]]\nmodule = \"Z\"\nstart = \"flight\"\n",
       "needs an 'altitude' above 0"},
      {"[[vessel]]\nname = \"A\"\nmodule = \"Z\"\n"
       "[[vessel]]\nname = \"A\"\nmodule = \"Z\"\n",
       "s.toml:4: two vessels are named 'A'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nat = 1\nkey = \"F13\"\n",
       "s.toml:5: unknown key name"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nthrottle = 1.5\n",
       "s.toml:4: 'throttle' must lie between 0 and 1"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = { pitch = 5, altitude = 100 }\n",
       "s.toml:4: 'autopilot' holds one of pitch, climb_rate and altitude"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nautopilot = \"on\"\n",
       "s.toml:4: 'autopilot' must be \"off\" or a table"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nwhen = { speed = 3 }\n",
       "s.toml:4: unknown key 'speed'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = \"off\"\napproach = { airspeed = 60 }\n",
       "s.toml:5: an event sets only one of 'autopilot', 'approach' and "
       "'land'"},
      // Unknown keys list the ones allowed there.
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\nwhen = { speed = 3 }\n",
       "allowed here: airspeed_above, airspeed_below, altitude_above"},
      {"[[airfield]]\nname = \"A\"\nelevation = 300\n",
       "s.toml:3: unknown key 'elevation'; allowed here: name, runway, "
       "parking"},
      // Runways, parking spots and places.
      {"[[airfield]]\nname = \"A\"\n[[airfield.runway]]\nname = \"09\"\n"
       "heading = 90\n",
       "s.toml:3: a runway needs a 'threshold'"},
      {"[[airfield]]\nname = \"A\"\n[[airfield.runway]]\nname = \"09\"\n"
       "threshold = { east = 0 }\nheading = 90\n",
       "s.toml:5: 'threshold' needs 'east' and 'north'"},
      {"[[airfield]]\nname = \"A\"\n[[airfield.runway]]\nname = \"09\"\n"
       "threshold = { east = 0, north = 0 }\nheading = 90\n"
       "[[airfield.runway]]\nname = \"09\"\n"
       "threshold = { east = 0, north = 100 }\nheading = 90\n",
       "s.toml:7: two runways are named 'A 09'"},
      {"[[vessel]]\nmodule = \"Z\"\nrunway = \"Home 27\"\n",
       "s.toml:3: no runway 'Home 27'; the runways are: Home 09"},
      {"[[vessel]]\nmodule = \"Z\"\nparking = \"Home apron 1\"\n",
       "s.toml:3: no parking spot 'Home apron 1'; the parking spots are: none"},
      {"[[vessel]]\nmodule = \"Z\"\nrunway = \"Home 09\"\n"
       "parking = \"Home apron 1\"\n",
       "s.toml:4: a vessel on a parking spot names no 'runway'"},
      {"[[vessel]]\nmodule = \"Z\"\nposition = { east = 0, north = 0 }\n",
       "s.toml:3: 'position' is for a vessel that starts in flight"},
      {"[[vessel]]\nmodule = \"Z\"\nstart = \"flight\"\naltitude = 100\n"
       "along = 50\n",
       "s.toml:5: 'along' and 'right' go with a 'runway'"},
      // Navigation and triggers.
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = { fly_to = \"Home 27\" }\n",
       "s.toml:4: no runway 'Home 27'; the runways are: Home 09"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = { heading = 90, along = -500 }\n",
       "s.toml:4: 'along' and 'right' go with 'fly_to' naming a runway"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = { track = 90, fly_to = { east = 1, north = 2 } }\n",
       "s.toml:4: 'autopilot' holds one of heading, bank, track and fly_to"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "land = { airspeed = 60 }\n",
       "s.toml:4: 'land' needs a 'runway'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "autopilot = { heading = 90 }\nland = { runway = \"Home 09\" }\n",
       "s.toml:5: an event sets only one of 'autopilot', 'approach' and "
       "'land'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "when = { distance_to = \"Home 09\" }\n",
       "s.toml:4: 'distance_to' needs 'within' or 'beyond'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "when = { within = 500 }\n",
       "s.toml:4: 'within' and 'beyond' need a 'distance_to'"},
      {"[[vessel]]\nmodule = \"Z\"\n[[vessel.event]]\n"
       "when = { tolerance = 3 }\n",
       "s.toml:4: 'tolerance' goes with 'heading' or 'track'"},
  };
  for (const Case& c : cases) {
    // Only ScenarioError is caught. If parsing returns normally, the case is reported along with
    // its text; any other exception escapes and fails the test.
    try {
      ParseScenario(c.text, "s.toml");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScenarioError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(ScenarioTest, MissingFileIsNamed) {
  // The inner catch checks that the message names the path. It then rethrows, so EXPECT_THROW
  // still sees a ScenarioError; a different exception type would fail the test.
  EXPECT_THROW(
      {
        try {
          LoadScenarioFile("/no/such/scenario.toml");
        } catch (const ScenarioError& e) {
          EXPECT_THAT(e.what(), HasSubstr("/no/such/scenario.toml"));
          throw;
        }
      },
      ScenarioError);
}

TEST(ScenarioTest, KeyNamesAndCodes) {
  // Key names are matched regardless of case, so "G" and "g" give the same code.
  EXPECT_EQ(KeyCode("G"), 0x22u);
  EXPECT_EQ(KeyCode("g"), 0x22u);
  // A lone digit is read as a key name, so "0" gives 0x0B, not zero. Longer numbers such as "35"
  // are read as decimal codes.
  EXPECT_EQ(KeyCode("0"), 0x0Bu);
  EXPECT_EQ(KeyCode("J"), 0x24u);
  EXPECT_EQ(KeyCode("0x23"), 0x23u);
  EXPECT_EQ(KeyCode("35"), 35u);
  // "0x100" does not fit in one byte and is refused. A name with digits after it, or an empty
  // string, also gives no code.
  EXPECT_EQ(KeyCode("0x100"), std::nullopt);
  EXPECT_EQ(KeyCode("G2"), std::nullopt);
  EXPECT_EQ(KeyCode(""), std::nullopt);
}

}  // namespace
}  // namespace flight_host
