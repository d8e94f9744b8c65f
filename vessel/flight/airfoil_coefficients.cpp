#include "vessel/flight/airfoil_coefficients.h"

#include "orbiter/orbiter_api.h"
#include "vessel/angles.h"

namespace {

// Entry k belongs to the angle -180 + 15 k degrees; both ends have one.
constexpr double kVerticalCl[25] = {
    0.1,   0.17,  0.2,   0.2,   0.17,   0.1,  0.0,  -0.11, -0.24,
    -0.38, -0.5,  -0.5,  -0.02, 0.6355, 0.63, 0.46, 0.28,  0.13,
    0.0,   -0.16, -0.26, -0.29, -0.24,  -0.1, 0.1};
constexpr double kVerticalCm[25] = {
    0.0,   0.0,   0.0,    0.0,    0.0, 0.0,     0.0,     0.0, 0.0,
    0.002, 0.004, 0.0025, 0.0012, 0.0, -0.0012, -0.0007, 0.0, 0.0,
    0.0,   0.0,   0.0,    0.0,    0.0, 0.0,     0.0};
// Entry k belongs to the angle -180 + 22.5 k degrees.
constexpr double kHorizontalCl[17] = {0.0,  0.2,  0.3,  0.2,  0.0, -0.2,
                                      -0.3, -0.2, 0.0,  0.2,  0.3, 0.2,
                                      0.0,  -0.2, -0.3, -0.2, 0.0};

constexpr double kVerticalStep = 15.0 * RAD;
constexpr double kVerticalInverseStep = 1.0 / kVerticalStep;
constexpr double kHorizontalStep = 22.5 * RAD;
constexpr double kHorizontalInverseStep = 1.0 / kHorizontalStep;

constexpr double kWingEfficiency = 0.6;

// Where an angle falls in a table: interval `i` (0..last_interval) and the
// fraction `f` along it. `f` is taken from the clamped interval and not
// clamped itself, so +pi lands at the end of the last interval and an angle
// a hair below -pi extrapolates slightly. The interval is clamped before the
// conversion to int, so no angle (infinite or NaN included) can index
// outside the table; a NaN angle gives a NaN fraction.
struct TablePosition {
  int i;
  double f;
};

TablePosition Locate(double aoa, double inverse_step, int last_interval) {
  const double x = (aoa + PI) * inverse_step;
  int i = 0;
  if (x >= last_interval) {
    i = last_interval;
  } else if (x >= 1.0) {
    i = static_cast<int>(x);
  }
  return {i, x - i};
}

double Interpolate(const double* table, TablePosition at) {
  return table[at.i] + at.f * (table[at.i + 1] - table[at.i]);
}

}  // namespace

void VerticalLiftCoeff(double aoa, double /*mach*/, double /*reynolds*/,
                       double* cl, double* cm, double* cd) {
  const TablePosition at = Locate(aoa, kVerticalInverseStep, 23);
  *cl = Interpolate(kVerticalCl, at);
  *cm = Interpolate(kVerticalCm, at);
  *cd = oapiGetInducedDrag(*cl, kWingAspectRatio, kWingEfficiency) + 0.06;
}

void HorizontalLiftCoeff(double aoa, double /*mach*/, double /*reynolds*/,
                         double* cl, double* cm, double* cd) {
  const TablePosition at = Locate(aoa, kHorizontalInverseStep, 15);
  *cl = Interpolate(kHorizontalCl, at);
  *cm = 0.0;
  *cd = oapiGetInducedDrag(*cl, kFinAspectRatio, kWingEfficiency) + 0.02;
}
