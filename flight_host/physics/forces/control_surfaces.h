// The control surfaces' forces at the pilot's levels.
#pragma once

#include "flight_host/physics/forces/force_source.h"

namespace flight_host {

// Direction of a control surface's force for a positive level. A surface
// hinged about x pushes along y, one hinged about y along x; the sign makes
// positive elevator nose up, positive aileron roll right and positive rudder
// yaw right for surfaces behind the centre of mass.
Vector3d SurfaceDirection(const ControlSurface& s);

// q × area × dCl × level along SurfaceDirection, at each surface's
// reference point; q from the airspeed of the centre of mass.
Wrench ControlSurfaceWrench(const ForceInputs& in);

}  // namespace flight_host
