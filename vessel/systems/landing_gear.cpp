/*
 * Moves the nose gear a fixed step per call and repositions the nose touchdown point before
 * setting the gear animation.
 */
#include "vessel/systems/landing_gear.h"

#include "vessel/systems/motion.h"
#include "vessel/zelvar.h"

namespace {

constexpr double kGearIncrement = 0.0025;  // per step: 401 steps a travel

}  // namespace

TouchdownPoints TouchdownPointsFor(double gear_pos) {
  // Only the nose height follows gear_pos: 0.0 gives -1.594001 and 1.0 gives -0.594001.
  return {{0.0, gear_pos - 1.594001, 3.712145},
          {-1.276879, -1.780029, -0.3925317},
          {1.276879, -1.780029, -0.3925317}};
}

void Zelvar::PlaceTouchdownPoints() const {
  const TouchdownPoints points = TouchdownPointsFor(gear_pos);
  SetTouchdownPoints(points.nose, points.left, points.right);
}

void Zelvar::MoveNoseGear() {
  if (gear_status == 0) return;
  AdvanceMotion(gear_status, gear_pos, kGearIncrement);
  PlaceTouchdownPoints();
  SetAnimation(anim_nose_gear, gear_pos);
}
