// Whole flights of the built modules: the built-in circuit reaches its
// milestones, two Zelvars act independently, and bad input is refused
// without leaving output behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "flight_host/flight_error.h"
#include "flight_host/flight_run.h"
#include "flight_host/scenario/default_scenario.h"
#include "flight_host/scenario/runway.h"
#include "host/hosting/load_error.h"
#include "host/hosting/output_error.h"

namespace flight_host {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Telemetry read back by column name.
class Telemetry {
 public:
  explicit Telemetry(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) {
      columns_[name] = columns_.size();
    }
    while (std::getline(in, line)) {
      if (line.rfind("# ", 0) == 0) {
        notes_.push_back(line.substr(2));
        continue;
      }
      std::vector<double> row;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) {
        row.push_back(std::stod(field));
      }
      rows_.push_back(std::move(row));
    }
  }
  std::size_t size() const { return rows_.size(); }
  double At(std::size_t row, const std::string& column) const {
    return rows_.at(row).at(columns_.at(column));
  }
  bool Has(const std::string& column) const { return columns_.count(column); }
  // The comment lines after the rows.
  const std::vector<std::string>& notes() const { return notes_; }
  // The first row at which `holds` is true, or size().
  template <typename Predicate>
  std::size_t Find(Predicate holds, std::size_t from = 0) const {
    for (std::size_t r = from; r < rows_.size(); ++r) {
      if (holds(r)) return r;
    }
    return rows_.size();
  }

 private:
  std::map<std::string, std::size_t> columns_;
  std::vector<std::vector<double>> rows_;
  std::vector<std::string> notes_;
};

class FlightTest : public ::testing::Test {
 protected:
  // A folder of the test's own: ctest runs tests in parallel.
  FlightTest()
      : dir_(
            fs::temp_directory_path() /
            ("flight_test_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    options_.module_dir = ZELVAR_MODULE_DIR;
    options_.sound_library = SOUND_STANDIN_DIR "/OrbiterSound.so";
    options_.output_prefix = (dir_ / "flight").string();
    options_.plot = false;
    options_.replay = false;
    options_.progress = nullptr;
    previous_ = fs::current_path();
    fs::current_path(dir_);  // a sound log, if any, lands here
  }
  ~FlightTest() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_, previous_;
  FlightOptions options_;
};

TEST_F(FlightTest, BuiltInCircuitReachesEveryMilestone) {
  const FlightResult result =
      Fly(ParseScenario(kDefaultScenario, "<built-in>"), options_);
  ASSERT_EQ(result.vessels.size(), 1u);
  const VesselSummary& s = result.vessels[0];
  const Telemetry t(s.csv_path);
  for (const char* column :
       {"t_s", "airspeed_mps", "altitude_m", "pitch_deg", "bank_deg",
        "heading_deg", "ground_contact", "thrust_level", "thrust_max_n",
        "fuel_kg", "anim_0", "anim_17"}) {
    EXPECT_TRUE(t.Has(column)) << column;
  }
  const auto gear = [&](std::size_t r) { return t.At(r, "anim_1"); };
  const auto canopy = [&](std::size_t r) { return t.At(r, "anim_16"); };
  const auto airborne = [&](std::size_t r) {
    return t.At(r, "ground_contact") == 0.0;
  };

  // The canopy opens fully and closes again on the ground.
  const std::size_t open = t.Find([&](auto r) { return canopy(r) == 1.0; });
  ASSERT_LT(open, t.size());
  EXPECT_FALSE(airborne(open));
  EXPECT_LT(t.Find([&](auto r) { return canopy(r) == 0.0; }, open), t.size());

  // Liftoff, then the gear comes fully up in the air.
  ASSERT_TRUE(s.milestones.liftoff_time_s.has_value());
  EXPECT_GT(*s.milestones.liftoff_distance_m, 100.0);
  EXPECT_LT(*s.milestones.liftoff_distance_m, 1000.0);
  const std::size_t up = t.Find([&](auto r) { return gear(r) == 1.0; });
  ASSERT_LT(up, t.size());
  EXPECT_TRUE(airborne(up));
  EXPECT_GT(t.At(up, "t_s"), *s.milestones.liftoff_time_s);

  // The envelope: thrust cut and speed held at 177 m/s, below 7000 m.
  EXPECT_GE(s.max_airspeed_mps, 177.0);
  EXPECT_LT(s.max_airspeed_mps, 178.5);
  EXPECT_LT(s.max_altitude_m, 7000.0);
  const std::size_t cut = t.Find(
      [&](auto r) { return airborne(r) && t.At(r, "thrust_max_n") == 0.0; });
  ASSERT_LT(cut, t.size());
  EXPECT_GE(t.At(cut, "airspeed_mps"), 177.0);

  // The gear comes down again before a gentle touchdown; she stops.
  ASSERT_TRUE(s.milestones.touchdown_time_s.has_value());
  const std::size_t touchdown = t.Find(
      [&](auto r) { return t.At(r, "t_s") >= *s.milestones.touchdown_time_s; });
  EXPECT_EQ(gear(touchdown), 0.0);
  EXPECT_GT(*s.milestones.touchdown_sink_mps, 0.0);
  EXPECT_LT(*s.milestones.touchdown_sink_mps, 1.0);
  EXPECT_LT(*s.milestones.touchdown_speed_mps, 75.0);
  ASSERT_TRUE(s.milestones.stop_time_s.has_value());
  EXPECT_LT(*s.milestones.stop_distance_m, 1500.0);

  // Back on the runway it left: touching down in the touchdown zone near
  // the centreline, and stopping on it; the CSV's track says the same.
  const World world = DefaultWorld();
  const Runway& home = world.runways.front();
  const Vector3d down = *s.milestones.touchdown_position;
  EXPECT_TRUE(home.Contains(down)) << RunwayPosition(world, down);
  EXPECT_GT(home.DistancePast(down), 150.0);
  EXPECT_LT(home.DistancePast(down), 900.0);
  EXPECT_LT(std::fabs(home.OffsetRight(down)), 5.0);
  EXPECT_TRUE(home.Contains(*s.milestones.stop_position))
      << RunwayPosition(world, *s.milestones.stop_position);
  const std::size_t stop = t.Find(
      [&](auto r) { return t.At(r, "t_s") >= *s.milestones.stop_time_s; });
  EXPECT_TRUE(home.Contains(
      Vector3d(t.At(stop, "east_m"), 0.0, t.At(stop, "north_m"))));
  EXPECT_THAT(RunwayPosition(world, *s.milestones.stop_position),
              HasSubstr("past the threshold of Home 09"));

  // Parked with the engine off and the propeller at rest.
  const std::size_t last = t.size() - 1;
  EXPECT_LT(t.At(last, "airspeed_mps"), 0.1);
  EXPECT_EQ(t.At(last, "thrust_level"), 0.0);
  EXPECT_EQ(t.At(last, "anim_6"), 0.0);
  EXPECT_GT(s.fuel_used_kg, 100.0);
  EXPECT_EQ(s.cues, (std::map<std::string, int>{{"Zelvar-Canopy.wav", 2},
                                                {"Zelvar-Gear.wav", 2},
                                                {"Zelvar-Start.wav", 1}}));
  EXPECT_EQ(Files(), std::vector<std::string>{"flight.csv"});
  EXPECT_FALSE(s.crash);
  EXPECT_TRUE(t.notes().empty());
}

// A dive into the ground: that vessel's flight ends where she struck, its
// outputs say so, and the vessel at rest beside the runway flies on to the
// scenario's end.
TEST_F(FlightTest, ACrashEndsThatVesselsFlightAndTheOthersFlyOn) {
  options_.replay = true;
  const FlightResult result = Fly(ParseScenario(R"(
[simulation]
duration = 30
[[vessel]]
name = "Diver"
module = "Zelvar"
start = "flight"
altitude = 300
airspeed = 117
[[vessel.event]]
at = 0
throttle = 0
autopilot = { pitch = -43 }
[[vessel]]
name = "Waiter"
module = "Zelvar"
along = 900
)",
                                                "dive.toml"),
                                  options_);
  ASSERT_EQ(result.vessels.size(), 2u);
  const VesselSummary& diver = result.vessels[0];
  ASSERT_TRUE(diver.crash);
  const CrashReport& crash = *diver.crash;
  EXPECT_LT(crash.t_s, 20.0);
  EXPECT_EQ(diver.end_time_s, crash.t_s);
  EXPECT_GT(crash.sink_mps, 20.0);
  EXPECT_GT(crash.speed_mps, 60.0);
  EXPECT_THAT(crash.touched, HasSubstr("nose"));
  EXPECT_THAT(crash.cause, HasSubstr("sinking faster than"));
  EXPECT_FALSE(result.vessels[1].crash);
  EXPECT_EQ(result.vessels[1].end_time_s, 30.0);

  // The CSV ends at the strike, and says so after its rows.
  const Telemetry t(diver.csv_path);
  EXPECT_EQ(t.At(t.size() - 1, "t_s"), crash.t_s);
  EXPECT_EQ(t.At(t.size() - 1, "ground_contact"), 1.0);
  ASSERT_EQ(t.notes().size(), 1u);
  EXPECT_THAT(t.notes()[0], HasSubstr("crashed at "));
  EXPECT_THAT(t.notes()[0], HasSubstr(CrashFigures(crash)));

  // The replay marks it.
  std::ifstream in(dir_ / "flight.html");
  const std::string page((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  EXPECT_THAT(page, HasSubstr("\"kind\":\"crash\",\"label\":\"" +
                              CrashFigures(crash) + "\""));

  // The summary says it with the figures.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  PrintSummary(out, diver, DefaultWorld());
  std::fclose(out);
  const std::string summary(text, size);
  std::free(text);
  EXPECT_THAT(summary, HasSubstr("crashed "));
  EXPECT_THAT(summary, HasSubstr("touched        " + crash.touched));
}

TEST_F(FlightTest, TwoZelvarsFlyTheirOwnTimelines) {
  options_.plot = true;
  options_.replay = true;
  const FlightResult result =
      Fly(LoadScenarioFile(SCENARIO_DIR "/two-zelvars.toml"), options_);
  ASSERT_EQ(result.vessels.size(), 2u);
  const Telemetry flier(result.vessels[0].csv_path);
  const Telemetry taxier(result.vessels[1].csv_path);
  auto max_of = [](const Telemetry& t, const char* column) {
    double m = -1e300;
    for (std::size_t r = 0; r < t.size(); ++r) m = std::max(m, t.At(r, column));
    return m;
  };
  // One retracts its gear and flies; the other opens its canopy and stays.
  EXPECT_EQ(max_of(flier, "anim_1"), 1.0);
  EXPECT_EQ(max_of(flier, "anim_16"), 0.0);
  EXPECT_EQ(max_of(taxier, "anim_1"), 0.0);
  EXPECT_EQ(max_of(taxier, "anim_16"), 1.0);
  EXPECT_GT(max_of(flier, "altitude_m"), 400.0);
  EXPECT_LT(max_of(taxier, "altitude_m"), 3.0);
  EXPECT_TRUE(result.vessels[0].milestones.liftoff_time_s.has_value());
  EXPECT_FALSE(result.vessels[1].milestones.liftoff_time_s.has_value());
  EXPECT_EQ(result.vessels[1].cues.count("Zelvar-Gear.wav"), 0u);
  // One replay for both: its viewer chooses whom to follow.
  EXPECT_EQ(result.replay_path, (dir_ / "flight.html").string());
  EXPECT_EQ(Files(),
            (std::vector<std::string>{"flight-Zelvar.csv", "flight-Zelvar.png",
                                      "flight-Zelvar1024.csv",
                                      "flight-Zelvar1024.png", "flight.html"}));
}

// Names come from the scenario and land inside the page's script elements:
// none may close one early.
TEST_F(FlightTest, ReplayPageHoldsAnyNameSafely) {
  options_.replay = true;
  const std::string name = "</script><script>alert(\"x\")</script>&<!--";
  Fly(ParseScenario("title = \"" + std::string("</SCRIPT> \\u2028") +
                        "\"\n[simulation]\nduration = 2\n[[vessel]]\n"
                        "module = \"Zelvar\"\nname = '" +
                        name + "'\n",
                    "names.toml"),
      options_);
  std::ifstream in(dir_ / "flight.html");
  const std::string page((std::istreambuf_iterator<char>(in)),
                         std::istreambuf_iterator<char>());
  std::string lower = page;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  std::size_t closers = 0;
  for (std::size_t at = lower.find("</script"); at != std::string::npos;
       at = lower.find("</script", at + 1)) {
    ++closers;
  }
  EXPECT_EQ(closers, 2u);  // the data's element and the script's
  EXPECT_EQ(page.find("<!--"), std::string::npos);
  EXPECT_THAT(page, HasSubstr("\\u003c/script\\u003e\\u003cscript"));
}

TEST_F(FlightTest, RetractingTheNoseGearOnTheGroundDropsTheNose) {
  const FlightResult result = Fly(ParseScenario(R"(
[simulation]
duration = 15
telemetry_rate = 1
[[vessel]]
module = "Zelvar"
[[vessel.event]]
at = 2
key = "G"
)",
                                                "nose.toml"),
                                  options_);
  const Telemetry t(result.vessels[0].csv_path);
  const std::size_t last = t.size() - 1;
  EXPECT_EQ(t.At(last, "anim_1"), 1.0);
  EXPECT_EQ(t.At(last, "ground_contact"), 1.0);
  EXPECT_LT(t.At(last, "pitch_deg"), t.At(0, "pitch_deg") - 10.0);
  EXPECT_LT(t.At(last, "altitude_m"), t.At(0, "altitude_m"));
}

// At 80 m/s the Zelvar needs about 0.3 of nose-up elevator. Trimmed, she
// flies level with the elevator let go; the elevator's animation shows
// where the trim holds it.
TEST_F(FlightTest, ElevatorTrimHoldsLevelFlightHandsOff) {
  const FlightResult result = Fly(ParseScenario(R"(
[simulation]
duration = 100
telemetry_rate = 1
[[vessel]]
module = "Zelvar"
start = "flight"
altitude = 500
airspeed = 80
[[vessel.event]]
at = 0
autopilot = { altitude = 500, heading = 90, airspeed = 80 }
[[vessel.event]]
at = 30
autopilot = "off"
elevator = 0
aileron = 0
rudder = 0
throttle = 0.304
elevator_trim = 0.52
)",
                                                "trim.toml"),
                                  options_);
  const Telemetry t(result.vessels[0].csv_path);
  const std::size_t released =
      t.Find([&](std::size_t r) { return t.At(r, "t_s") > 30.5; });
  ASSERT_LT(released, t.size());
  const double altitude = t.At(released, "altitude_m");
  for (std::size_t r = released; r < t.size(); ++r) {
    EXPECT_EQ(t.At(r, "elevator"), 0.0);
    EXPECT_NEAR(t.At(r, "altitude_m"), altitude, 20.0)
        << "at " << t.At(r, "t_s");
    EXPECT_NEAR(t.At(r, "airspeed_mps"), 80.0, 3.0) << "at " << t.At(r, "t_s");
    // anim_3 is the elevator's: half of the trim's share of its travel.
    EXPECT_DOUBLE_EQ(t.At(r, "anim_3"), 0.5 * (1.0 + kTrimTravel * 0.52));
  }
}

TEST_F(FlightTest, BadModulesAreNamedAndLeaveNoOutput) {
  struct Case {
    std::string module;
    std::string message;
  };
  const Case cases[] = {
      {"NoSuchModule", "NoSuchModule.so: no such vessel module"},
      {SOUND_STANDIN_DIR "/OrbiterSound.so",
       "not a vessel module: it does not export 'ovcInit'"},
  };
  for (const Case& c : cases) {
    const Scenario scenario = ParseScenario(
        "[[vessel]]\nmodule = \"" + c.module + "\"\n", "bad.toml");
    try {
      Fly(scenario, options_);
      ADD_FAILURE() << c.module << " flew";
    } catch (const hosting::LoadError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
    EXPECT_TRUE(Files().empty()) << c.module;
  }
}

TEST_F(FlightTest, UnwritableOutputFolderStopsTheFlightBeforeItStarts) {
  std::ofstream(dir_ / "a-file") << "not a folder";
  options_.output_prefix = (dir_ / "a-file" / "flight").string();
  try {
    Fly(ParseScenario(kDefaultScenario, "<built-in>"), options_);
    ADD_FAILURE() << "flew";
  } catch (const hosting::OutputError& error) {
    EXPECT_THAT(error.what(), HasSubstr("a-file/flight.csv: cannot write"));
  }
  EXPECT_EQ(Files(), std::vector<std::string>{"a-file"});
}

TEST_F(FlightTest, TraceNamesAVesselOfTheScenario) {
  options_.trace_vessel = "Nobody";
  EXPECT_THROW(Fly(ParseScenario(kDefaultScenario, "<built-in>"), options_),
               FlightError);
}

TEST(ModulePathTest, NamesGoToTheModuleFolderPathsToTheScenario) {
  EXPECT_EQ(ResolveModulePath("Zelvar", "/s/a.toml", "/m"), "/m/Zelvar.so");
  EXPECT_EQ(ResolveModulePath("Zelvar.dll", "/s/a.toml", "/m"),
            "/m/Zelvar.dll");
  EXPECT_EQ(ResolveModulePath("./x/Z.so", "/s/a.toml", "/m"), "/s/./x/Z.so");
  EXPECT_EQ(ResolveModulePath("/abs/Z.so", "/s/a.toml", "/m"), "/abs/Z.so");
}

}  // namespace
}  // namespace flight_host
