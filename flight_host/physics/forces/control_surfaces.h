// The control surfaces: their forces at the pilot's levels, and the
// animations that show them.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// Direction of a control surface's force for a positive level. A surface
// hinged about x pushes along y, one hinged about y along x; the sign makes
// positive elevator nose up, positive aileron roll right and positive rudder
// yaw right for surfaces behind the centre of mass.
Vector3d SurfaceDirection(const ControlSurface& s);

// q × area × dCl × deflection along SurfaceDirection, at each surface's
// reference point; q from the airspeed of the centre of mass.
Wrench ControlSurfaceWrench(const ForceInputs& in);

// Sets the animation each control surface names to show the surface's
// deflection: 0.5 centred, 0 and 1 at full deflection either way. An
// elevator trim surface that shares its animation with an elevator rides on
// it, and the animation shows the elevator (which the trim turns too).
void ShowControlSurfaces(SimulatedVessel& vessel);

}  // namespace flight_host
