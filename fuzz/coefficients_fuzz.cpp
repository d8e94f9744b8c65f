// Fuzzes the two airfoil coefficient functions with any angle, Mach and
// Reynolds number the host might pass: no crash, no undefined behaviour,
// and for an angle in -pi..pi a lift coefficient within its table.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orbiter/host_backend.h"
#include "vessel/flight/airfoil_coefficients.h"

namespace {

class InducedDragHost final : public orbiter_host::HostBackend {
 public:
  double GetInducedDrag(double cl, double aspect, double eff) override {
    return orbiter_host::InducedDragCoefficient(cl, aspect, eff);
  }
};

void Check(AirfoilCoeffFunc f, double aoa, double mach, double reynolds,
           double low, double high) {
  double cl = 7.0, cm = 7.0, cd = 7.0;
  f(aoa, mach, reynolds, &cl, &cm, &cd);
  if (aoa >= -M_PI && aoa <= M_PI && !(cl >= low && cl <= high)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static InducedDragHost host;
  orbiter_host::InstallHostBackend(&host);
  double values[3] = {0.0, 0.0, 0.0};
  std::memcpy(values, data, std::min(size, sizeof values));
  Check(VerticalLiftCoeff, values[0], values[1], values[2], -0.5, 0.6355);
  Check(HorizontalLiftCoeff, values[0], values[1], values[2], -0.3, 0.3);
  return 0;
}
