// The time-acceleration cap and the thrust and drag envelope, which open
// every step.
#include "tests/support/module_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// What one step sets inside the envelope (normal drag, 300000 thrust) and outside it (drag
// coefficients of 999, no thrust).
const char* const kInsideDrag = "SetCW(0.3, 0.3, 0.67, 0.92)";
const char* const kInsideThrust = "SetThrusterMax0(thruster#1, 300000)";
const char* const kOutsideDrag = "SetCW(999, 999, 999, 999)";
const char* const kOutsideThrust = "SetThrusterMax0(thruster#1, 0)";

class FlightEnvelopeTest : public ZelvarTest {
 protected:
  FlightEnvelopeTest() : zelvar(NewZelvar()) {}

  // The calls of one step up to the ground-steering test, which follows
  // the envelope.
  std::vector<std::string> StepHead() {
    host.Clear();
    Step(zelvar);
    std::vector<std::string> head;
    for (const std::string& call : host.Texts()) {
      // Only the calls before the first GroundContact query are kept.
      if (call.rfind("GroundContact", 0) == 0) break;
      head.push_back(call);
    }
    return head;
  }

  VESSEL2* zelvar;
};

TEST_F(FlightEnvelopeTest, EachRuleAsksTheHostAndSetsThrustAndDrag) {
  struct Case {
    const char* name;
    double airspeed;
    double altitude;
    std::vector<std::string> calls;  // after the time-acceleration query
  };
  const std::string a = "GetAirspeed() = ";
  const std::string h = "GetAltitude() = ";
  // Both limits are strict: an airspeed of 177 or an altitude of 7000 already counts as outside.
  // Each rule queries the host on its own, so the sequence of queries changes with which limit is
  // crossed. Beyond both limits, the outside pair is set once per rule.
  const Case cases[] = {
      {"just inside both limits",
       176.99,
       6999.99,
       {a + "176.99", a + "176.99", h + "6999.99", a + "176.99", h + "6999.99",
        kInsideDrag, kInsideThrust}},
      {"at the airspeed limit",
       177.0,
       100.0,
       {a + "177", a + "177", kOutsideDrag, kOutsideThrust, h + "100",
        a + "177"}},
      {"at the altitude limit",
       50.0,
       7000.0,
       {a + "50", a + "50", h + "7000", kOutsideDrag, kOutsideThrust, a + "50",
        h + "7000"}},
      {"beyond both limits",
       200.0,
       8000.0,
       {a + "200", a + "200", kOutsideDrag, kOutsideThrust, h + "8000",
        kOutsideDrag, kOutsideThrust, a + "200"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers(zelvar).airspeed = c.airspeed;
    Answers(zelvar).altitude = c.altitude;
    // Every step begins by asking for the time acceleration; the host answers 1 unless a test sets
    // another value.
    std::vector<std::string> expected = {"oapiGetTimeAcceleration() = 1"};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_TRUE(SameCalls(StepHead(), expected));
  }
}

TEST_F(FlightEnvelopeTest, ThrustReturnsOnceBackInside) {
  Answers(zelvar).airspeed = 180.0;
  Step(zelvar);
  Answers(zelvar).airspeed = 170.0;
  const auto head = StepHead();
  // On the first step back inside, the last two envelope calls restore the normal drag and thrust.
  EXPECT_EQ(head[head.size() - 2], kInsideDrag);
  EXPECT_EQ(head.back(), kInsideThrust);
}

TEST_F(FlightEnvelopeTest, TimeAccelerationIsCappedAtTen) {
  struct Case {
    double time_acceleration;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {10.0, {"oapiGetTimeAcceleration() = 10"}},
      {0.1, {"oapiGetTimeAcceleration() = 0.1"}},
      {100.0,
       {"oapiGetTimeAcceleration() = 100", "oapiSetTimeAcceleration(10)"}},
      {10.000001,
       {"oapiGetTimeAcceleration() = 10.000001",
        "oapiSetTimeAcceleration(10)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_acceleration);
    // The cap applies only strictly above 10. Exactly 10 is left alone, while 10.000001 is set
    // back to 10, and smaller values are not raised.
    host.time_acceleration = c.time_acceleration;
    auto head = StepHead();
    // Truncated to the expected length, so only the first one or two calls of the step are
    // compared.
    head.resize(c.calls.size());
    EXPECT_THAT(head, ElementsAreArray(c.calls));
  }
}

}  // namespace
