// The airfoil coefficient functions, as the host calls them.
#include <cmath>
#include <limits>

#include "tests/support/module_fixture.h"

namespace {

const double kPi = 3.14159265358979;
const double kRad = kPi / 180.0;

class AirfoilTest : public ZelvarTest {
 protected:
  AirfoilTest() {
    OBJHANDLE vessel = host.NewVessel();
    Construct(vessel)->clbkSetClassCaps(nullptr);
    vertical = CoefficientFunction(LIFT_VERTICAL);
    horizontal = CoefficientFunction(LIFT_HORIZONTAL);
  }

  struct Coefficients {
    double cl, cm, cd;
  };
  static Coefficients Evaluate(AirfoilCoeffFunc f, double aoa) {
    Coefficients c{-1, -1, -1};
    f(aoa, 0.3, 1e6, &c.cl, &c.cm, &c.cd);
    return c;
  }

  AirfoilCoeffFunc vertical = nullptr;
  AirfoilCoeffFunc horizontal = nullptr;
};

TEST_F(AirfoilTest, InterpolatesTheTables) {
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  struct Case {
    const char* name;
    bool wing;
    double aoa;
    double cl;
    double cm;
  };
  const Case cases[] = {
      {"wing at 0", true, 0.0, -0.02, 0.0012},
      {"wing between 0 and 15", true, 7.5 * kRad, (-0.02 + 0.6355) / 2,
       (0.0012 + 0.0) / 2},
      {"wing at 15", true, 15 * kRad, 0.6355, 0.0},
      {"wing at -15", true, -15 * kRad, -0.5, 0.0025},
      {"wing at -45", true, -45 * kRad, -0.38, 0.002},
      {"wing at -pi", true, -kPi, 0.1, 0.0},
      {"wing at +pi", true, kPi, 0.1, 0.0},
      {"fins at 0", false, 0.0, 0.0, 0.0},
      {"fins between 0 and 22.5", false, 11.25 * kRad, 0.1, 0.0},
      {"fins at 45", false, 45 * kRad, 0.3, 0.0},
      {"fins at -45", false, -45 * kRad, -0.3, 0.0},
      {"fins at +pi", false, kPi, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Coefficients got = Evaluate(c.wing ? vertical : horizontal, c.aoa);
    // An angle in radians lands a rounding error off its table entry,
    // which the interpolation carries into the last digits.
    EXPECT_NEAR(got.cl, c.cl, 1e-14);
    EXPECT_NEAR(got.cm, c.cm, 1e-17);
  }
}

TEST_F(AirfoilTest, DragIsTheHostsInducedDragPlusProfileDrag) {
  host.Clear();
  const Coefficients wing = Evaluate(vertical, 15 * kRad);
  const Coefficients fins = Evaluate(horizontal, 45 * kRad);
  ASSERT_EQ(host.calls().size(), 2u);
  EXPECT_EQ(
      host.calls()[0].text,
      "oapiGetInducedDrag(" + orbiter_host::FormatNumber(wing.cl) +
          ", 2.266, 0.6) = " +
          orbiter_host::FormatNumber(host.GetInducedDrag(wing.cl, 2.266, 0.6)));
  EXPECT_EQ(wing.cd, host.GetInducedDrag(wing.cl, 2.266, 0.6) + 0.06);
  EXPECT_EQ(fins.cd, host.GetInducedDrag(fins.cl, 1.5, 0.6) + 0.02);
  // At zero lift only the profile drag is left.
  EXPECT_EQ(Evaluate(horizontal, 0.0).cd, 0.02);
}

TEST_F(AirfoilTest, AHairBelowMinusPiExtrapolatesTheFirstInterval) {
  const double below = -kPi - 0.01;
  const double f = (below + kPi) / (15 * kRad);
  EXPECT_NEAR(Evaluate(vertical, below).cl, 0.1 + f * (0.17 - 0.1), 1e-15);
  EXPECT_LT(Evaluate(vertical, below).cl, 0.1);
}

// Whatever angle the host hands over, the lookup stays inside the tables and
// converts no out-of-range double to an integer (the sanitizer run checks
// both): a finite angle gives numbers, a NaN angle NaN coefficients.
TEST_F(AirfoilTest, AnyAngleIsSafe) {
  const double inf = std::numeric_limits<double>::infinity();
  const double finite[] = {4.0, -4.0, 1e10, -1e10, 1e300, -1e300};
  for (AirfoilCoeffFunc f : {vertical, horizontal}) {
    for (double aoa : finite) {
      SCOPED_TRACE(aoa);
      const Coefficients c = Evaluate(f, aoa);
      EXPECT_FALSE(std::isnan(c.cl));
      EXPECT_FALSE(std::isnan(c.cm));
    }
    // These overflow to an infinite table position; any result will do.
    for (double aoa : {inf, -inf, std::numeric_limits<double>::max(),
                       std::numeric_limits<double>::lowest()}) {
      Evaluate(f, aoa);
    }
    const Coefficients nan =
        Evaluate(f, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(nan.cl));
    EXPECT_TRUE(std::isnan(nan.cd));
  }
}

}  // namespace
