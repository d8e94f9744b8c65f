/*
 * Turns each declared control surface into a force and shows its deflection on its animation.
 * SurfaceDirection gives the direction of a surface's force, and when the axis is
 * AIRCTRL_AXIS_AUTO it first picks an axis from the surface's type and position.
 * ControlSurfaceWrench scales that direction by dynamic pressure, area, dcl and the controls'
 * deflection for the surface's type. ShowControlSurfaces reads the same deflections and writes
 * them into the description's animation states.
 */
#include "flight_host/physics/forces/control_surfaces.h"

namespace flight_host {

Vector3d SurfaceDirection(const ControlSurface& s) {
  int axis = s.axis;
  // Auto picks from the type: rudders and rudder trims hinge about +y, ailerons about +x or -x by
  // the side of the centre line their reference lies on, and every other type about +x. A left and
  // a right aileron thus push opposite ways for the same deflection.
  if (axis == AIRCTRL_AXIS_AUTO) {
    if (s.type == AIRCTRL_RUDDER || s.type == AIRCTRL_RUDDERTRIM) {
      axis = AIRCTRL_AXIS_YPOS;
    } else if (s.type == AIRCTRL_AILERON) {
      axis = s.reference.x() >= 0.0 ? AIRCTRL_AXIS_XPOS : AIRCTRL_AXIS_XNEG;
    } else {
      axis = AIRCTRL_AXIS_XPOS;
    }
  }
  switch (axis) {
    case AIRCTRL_AXIS_XPOS:
      return -Vector3d::UnitY();
    case AIRCTRL_AXIS_XNEG:
      return Vector3d::UnitY();
    case AIRCTRL_AXIS_YPOS:
      return -Vector3d::UnitX();
    case AIRCTRL_AXIS_YNEG:
      return Vector3d::UnitX();
    // An axis value that matches no case gives a zero direction, so that surface adds neither
    // force nor torque.
    default:
      return Vector3d::Zero();
  }
}

Wrench ControlSurfaceWrench(const ForceInputs& in) {
  Wrench w;
  const double speed = in.velocity_body.norm();
  const double q = 0.5 * in.air.density_kgpm3 * speed * speed;
  const SimulatedVessel& v = in.vessel;
  for (const ControlSurface& s : v.description.surfaces) {
    w.Add(SurfaceDirection(s) *
              (q * s.area_m2 * s.dcl * v.controls.Deflection(s.type)),
          s.reference);
  }
  return w;
}

void ShowControlSurfaces(SimulatedVessel& vessel) {
  Description& d = vessel.description;
  // Trim surfaces first, so that a surface they share an animation with
  // has the last word.
  for (const bool trims : {true, false}) {
    for (const ControlSurface& s : d.surfaces) {
      const bool trim =
          s.type == AIRCTRL_ELEVATORTRIM || s.type == AIRCTRL_RUDDERTRIM;
      // A surface whose animation index is past the end of the list is skipped, so the list never
      // grows here.
      if (trim != trims || s.animation >= d.animations.size()) continue;
      d.animations[s.animation] =
          0.5 * (1.0 + vessel.controls.Deflection(s.type));
    }
  }
}

}  // namespace flight_host
