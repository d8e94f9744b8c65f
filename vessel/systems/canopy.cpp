#include "vessel/systems/motion.h"
#include "vessel/zelvar.h"

namespace {

constexpr double kCanopyIncrement = 0.003;  // per step: 334 steps a travel

}  // namespace

void Zelvar::MoveCanopy() {
  if (canopy_status == 0) return;
  AdvanceMotion(canopy_status, canopy_pos, kCanopyIncrement);
  SetAnimation(anim_canopy, canopy_pos);
}
