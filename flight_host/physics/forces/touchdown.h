// The ground's forces on the touchdown points: a spring and damper each
// against the ground, and tyre friction that holds (static) up to what the
// tyre can take and slides (kinetic) beyond it.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// How far a vessel at rest sinks on its touchdown points' springs.
constexpr double kStaticSink = 0.04;  // m
// How far a tyre's contact patch gives, along or across the ground, under a
// friction force equal to its normal force: its stiffness is in proportion
// to the load it carries, so that every tyre takes its share of a push in
// proportion to its load and all reach their limit together.
constexpr double kGripGive = 0.01;  // m
// Both springs are damped at this fraction of critical.
constexpr double kContactDamping = 0.7;
// Friction coefficients, times the point's normal force: rolling on every
// point, the brakes' on every point but the first (the nose wheel), and
// across the heading.
constexpr double kRollingFriction = 0.02;
constexpr double kBrakeFriction = 0.7;
constexpr double kSideFriction = 0.8;

// Normal force and friction of every touchdown point below the ground.
Wrench TouchdownWrench(const ForceInputs& in);

// After the move: a point that left the ground lets go of it, one that
// touched grips where it is, and one stretched past what its tyre holds
// slips, its anchor dragged along so that the stretch stays at the limit.
void UpdateTyreGrips(SimulatedVessel& vessel);

// Every touchdown point grips the ground where it is now (after a
// placement).
void GripWhereTheyStand(SimulatedVessel& vessel);

}  // namespace flight_host
