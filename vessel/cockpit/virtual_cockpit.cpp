#include "vessel/angles.h"
#include "vessel/zelvar.h"

// The cockpit is for looking only: no mouse or redraw areas.
bool Zelvar::clbkLoadVC(int /*id*/) {
  SetCameraOffset({0.0, 0.02, 0.0});
  SetCameraDefaultDirection({0.0, 0.0, 1.0});
  SetCameraRotationRange(25 * RAD, 25 * RAD, 20 * RAD, 20 * RAD);
  return true;
}
