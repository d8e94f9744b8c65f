// Reading scenarios: what a good one gives, and how a bad one is refused.
#include "flight_host/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "flight_host/default_scenario.h"

namespace flight_host {
namespace {

using ::testing::HasSubstr;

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
  EXPECT_EQ(s.time_acceleration, 1.0);
  ASSERT_EQ(s.vessels.size(), 1u);
  const VesselSpec& v = s.vessels[0];
  EXPECT_TRUE(v.in_flight);
  EXPECT_EQ(v.animation_names.at("gear"), 1);
  ASSERT_EQ(v.timeline.size(), 2u);
  EXPECT_EQ(v.timeline[0].keys, (std::vector<DWORD>{0x22, 0x24}));
  EXPECT_EQ(v.timeline[0].autopilot->altitude_m, 600.0);
  EXPECT_EQ(v.timeline[0].line, 13);
  EXPECT_EQ(v.timeline[1].when.altitude_below, 100.0);
  EXPECT_TRUE(v.timeline[1].autopilot->approach);
  EXPECT_EQ(v.timeline[1].autopilot->descent_rate_mps, 3.0);
}

TEST(ScenarioTest, BuiltInCircuitParses) {
  const Scenario s = ParseScenario(kDefaultScenario, "<built-in>");
  ASSERT_EQ(s.vessels.size(), 1u);
  EXPECT_EQ(s.vessels[0].module, "Zelvar");
  EXPECT_EQ(s.frame_rate_hz, 60.0);
}

TEST(ScenarioTest, ErrorsNameTheFileTheLineAndTheProblem) {
  struct Case {
    const char* text;
    const char* message;
  };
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
       "s.toml:5: an event sets 'autopilot' or 'approach', not both"},
  };
  for (const Case& c : cases) {
    try {
      ParseScenario(c.text, "s.toml");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScenarioError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

TEST(ScenarioTest, MissingFileIsNamed) {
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
  EXPECT_EQ(KeyCode("G"), 0x22u);
  EXPECT_EQ(KeyCode("g"), 0x22u);
  EXPECT_EQ(KeyCode("0"), 0x0Bu);
  EXPECT_EQ(KeyCode("J"), 0x24u);
  EXPECT_EQ(KeyCode("0x23"), 0x23u);
  EXPECT_EQ(KeyCode("35"), 35u);
  EXPECT_EQ(KeyCode("0x100"), std::nullopt);
  EXPECT_EQ(KeyCode("G2"), std::nullopt);
  EXPECT_EQ(KeyCode(""), std::nullopt);
}

}  // namespace
}  // namespace flight_host
