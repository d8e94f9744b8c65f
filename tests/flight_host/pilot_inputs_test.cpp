// A live pilot's inputs applied to a flight of the built Zelvar: in the
// order they came, and a time acceleration the module caps held capped
// however often the page asks again.
#include "flight_host/live/pilot_inputs.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "flight_host/flight_run.h"
#include "flight_host/scenario/scenario.h"

namespace flight_host {
namespace {

using live::PilotInput;
using live::PilotInputHandler;
using SetBy = FlightRun::TimeAccelerationSetBy;

constexpr double kFrameRate = 60.0;
// What the Zelvar's post-step allows.
constexpr double kModuleCap = 10.0;

class PilotInputsTest : public ::testing::Test {
 protected:
  PilotInputsTest() {
    options_.module_dir = ZELVAR_MODULE_DIR;
    options_.telemetry = false;
    options_.plot = false;
    options_.replay = false;
    options_.progress = nullptr;
  }

  // The Zelvar at rest on the runway; its timeline sets real time at 120 s.
  static Scenario AtRest() {
    return ParseScenario(
        "[simulation]\nframe_rate = 60\nduration = 1e6\n"
        "[[vessel]]\nname = \"Zelvar\"\nmodule = \"Zelvar\"\n"
        "[[vessel.event]]\nat = 120\ntime_acceleration = 1\n",
        "<test>");
  }

  FlightOptions options_;
};

// Frames flown faster than the module's cap while the page asks for
// `value` `per_frame` times before every one of `frames` frames.
int FramesAboveTheCap(FlightRun& run, PilotInputHandler& handler, double value,
                      int per_frame, int frames) {
  int above = 0;
  for (int frame = 0; frame < frames; ++frame) {
    std::deque<PilotInput> batch(per_frame, live::TimeAccelerationInput{value});
    handler.Apply(batch);
    const double before = run.time_s();
    run.Frame();
    if (run.time_s() - before > kModuleCap / kFrameRate + 1e-9) ++above;
  }
  return above;
}

TEST_F(PilotInputsTest, TheModulesCapHoldsAgainstAFloodOfRequests) {
  const Scenario scenario = AtRest();
  FlightRun run(scenario, options_);
  run.Start();
  PilotInputHandler handler(run);

  // Asked for x1000 before every frame: one frame at the asked rate, then
  // the cap, however long the page keeps asking.
  EXPECT_EQ(FramesAboveTheCap(run, handler, 1000.0, 5, 120), 1);
  EXPECT_EQ(run.time_acceleration(), kModuleCap);
  EXPECT_EQ(run.time_acceleration_set_by(), SetBy::kModule);
  EXPECT_EQ(handler.requested_time_acceleration(), 1000.0);

  // A new wish is a change: one frame again.
  EXPECT_EQ(FramesAboveTheCap(run, handler, 500.0, 5, 60), 1);

  // Real time from the timeline; the same wish asked again is a change
  // from what is flown now.
  while (run.time_s() < 120.0) run.Frame();
  run.Frame();
  EXPECT_EQ(run.time_acceleration(), 1.0);
  EXPECT_EQ(run.time_acceleration_set_by(), SetBy::kTimeline);
  EXPECT_EQ(FramesAboveTheCap(run, handler, 500.0, 5, 60), 1);

  // Below the cap, the module leaves the pilot's wish be.
  EXPECT_EQ(FramesAboveTheCap(run, handler, 4.0, 5, 10), 0);
  EXPECT_EQ(run.time_acceleration(), 4.0);
  EXPECT_EQ(run.time_acceleration_set_by(), SetBy::kPilot);
}

TEST_F(PilotInputsTest, InputsAreTakenInTheirOrderUpToAnEndOrARestart) {
  const live::KeyInput canopy{0x0B, true};
  const struct {
    const char* name;
    std::vector<PilotInput> batch;
    bool end, restart;
    std::size_t left;  // for the next flight
  } cases[] = {
      {"end, then restart",
       {live::EndFlightInput{}, live::RestartInput{}},
       true,
       false,
       1},
      {"restart, then end",
       {live::RestartInput{}, live::EndFlightInput{}},
       false,
       true,
       1},
      {"a key, end, a key",
       {canopy, live::EndFlightInput{}, canopy},
       true,
       false,
       1},
      {"pause and resume",
       {live::PauseInput{true}, live::PauseInput{false}},
       false,
       false,
       0},
  };
  for (const auto& c : cases) {
    const Scenario scenario = AtRest();
    FlightRun run(scenario, options_);
    run.Start();
    PilotInputHandler handler(run);
    std::deque<PilotInput> pending(c.batch.begin(), c.batch.end());
    handler.Apply(pending);
    EXPECT_EQ(handler.end(), c.end) << c.name;
    EXPECT_EQ(handler.restart(), c.restart) << c.name;
    EXPECT_EQ(pending.size(), c.left) << c.name;
    EXPECT_FALSE(handler.paused()) << c.name;
  }
}

}  // namespace
}  // namespace flight_host
