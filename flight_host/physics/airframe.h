// The airframe's own points of contact with the ground, beyond the wheels
// the module declares as its touchdown points: what keeps a vessel on its
// belly, its back or a wing tip from passing through the ground.
//
// The host has no mesh to measure, so it takes the airframe's reach from the
// points the module placed on the outside of its vessel: the pivots of the
// parts it animates on the meshes seen from outside (hinges and axles sit on
// the airframe), moved by their mesh's offset, and the points where its
// variable drag elements act. Of these the foremost is the nose, the
// rearmost the tail, the outermost to each side the wing tips and the
// highest the top. Where none lies out that way the vessel's size, its
// radius, stands in.
#pragma once

#include <vector>

#include "flight_host/physics/simulated_vessel.h"

namespace flight_host {

// At most kAirframeSlots points, one per direction, none twice.
std::vector<AirframePoint> DeriveAirframe(const Description& description);

}  // namespace flight_host
