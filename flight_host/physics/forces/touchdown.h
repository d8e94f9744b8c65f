// The ground's forces on every contact point below it (the touchdown points
// and the airframe's own, flight_host/physics/contact_points.h): a spring
// and damper each against the ground, and friction that holds (static) up
// to what the contact can take and slides (kinetic) beyond it.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// How far a vessel at rest sinks on its touchdown points' springs.
constexpr double kStaticSink = 0.04;  // m
// The airframe is stiffer than a tyre: resting on its own points it sinks
// this far.
constexpr double kAirframeSink = 0.01;  // m
// How far a contact gives, along or across the ground, under a friction
// force equal to its normal force: its stiffness is in proportion to the
// load it carries, so that every contact takes its share of a push in
// proportion to its load and all reach their limit together.
constexpr double kGripGive = 0.01;  // m
// Both springs are damped at this fraction of critical.
constexpr double kContactDamping = 0.7;
// Friction coefficients of the wheels, times the point's normal force:
// rolling on every wheel, the brakes' on every wheel but the first (the
// nose wheel), and across the heading.
constexpr double kRollingFriction = 0.02;
constexpr double kBrakeFriction = 0.7;
constexpr double kSideFriction = 0.8;
// The airframe (a retracted wheel's among it) does not roll: it slides, the
// same every way, as a skin on a runway's surface does.
constexpr double kAirframeFriction = 0.5;

// Normal force and friction of every contact point below the ground.
Wrench TouchdownWrench(const ForceInputs& in);

// After the move: a point that left the ground lets go of it, one that
// touched grips where it is, and one stretched past what it holds slips,
// its anchor dragged along so that the stretch stays at the limit.
void UpdateGroundGrips(SimulatedVessel& vessel);

// Every contact point grips the ground where it is now (after a placement).
void GripWhereTheyStand(SimulatedVessel& vessel);

}  // namespace flight_host
