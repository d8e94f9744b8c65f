// Drags that only ever slow a motion, applied to the velocities after the
// forces have moved them. They are integrated exactly rather than summed
// with the forces: an exact decay shrinks a velocity towards zero and never
// reverses it, however large the coefficient or the step, where an explicit
// force would overshoot and reverse it once coefficient × speed × step grows
// past the mass (the Zelvar sets 999 at its envelope limits).
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// Reads the same inputs as the force sources and changes the body's
// velocities over `dt`.
using Damper = void (*)(const ForceInputs& in, BodyState& body, double dt);

// The airframe's quadratic drag ½ ρ v|v| cw × cross section along each
// vessel axis, solved exactly over the step: v ← v / (1 + k|v|dt/m).
void AirframeDrag(const ForceInputs& in, BodyState& body, double dt);

// Each axis' rate decays at rot_drag per second in sea-level air, in
// proportion to the density: ω ← ω / (1 + rot_drag × ρ/ρ0 × dt).
void RotationalDrag(const ForceInputs& in, BodyState& body, double dt);

}  // namespace flight_host
