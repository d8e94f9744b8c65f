// The Zelvar's physical description, handed to the host once per vessel.
#include "vessel/flight/airfoil_coefficients.h"
#include "vessel/flight/tank.h"
#include "vessel/systems/landing_gear.h"
#include "vessel/systems/propeller.h"
#include "vessel/vessel_meshes.h"
#include "vessel/zelvar.h"

void Zelvar::clbkSetClassCaps(FILEHANDLE /*config*/) {
  SetSize(5.0);
  SetEmptyMass(12000.0);
  // Replaced by the flight envelope from the first step on.
  SetCW(0.3, 0.3, 0.6, 0.9);
  SetWingAspect(1.7);
  SetWingEffectiveness(3.1);
  SetCrossSections({5.0, 5.0, 15.0});
  SetRotDrag({3.5, 3.5, 3.5});
  if (GetFlightModel() >= 1) {
    SetPitchMomentScale(0.0001);
    SetBankMomentScale(0.0001);
  }
  SetPMI({15.5, 22.1, 7.7});
  SetTrimScale(0.05);
  SetCameraOffset({0.0, 0.0, 0.0});
  const TouchdownPoints gear_down = TouchdownPointsFor(0.0);
  SetTouchdownPoints(gear_down.nose, gear_down.left, gear_down.right);

  CreateAirfoil(LIFT_VERTICAL, {0.0, 0.0, -0.5}, VerticalLiftCoeff, 20.0, 270.0,
                kWingAspectRatio);
  CreateAirfoil(LIFT_HORIZONTAL, {0.0, 0.0, -4.0}, HorizontalLiftCoeff, 20.0,
                50.0, kFinAspectRatio);

  // The reference points lie well outside the airframe; they set the
  // surfaces' lever arms as the aircraft was tuned with.
  CreateControlSurface(AIRCTRL_ELEVATOR, 7.0, 0.7, {0.0, 0.0, -17.0},
                       AIRCTRL_AXIS_XPOS, anim_elevator);
  CreateControlSurface(AIRCTRL_RUDDER, 2.0, 0.5, {0.0, 2.0, -15.0},
                       AIRCTRL_AXIS_YPOS, anim_rudder);
  CreateControlSurface(AIRCTRL_AILERON, 4.8, 0.2, {17.8, 0.0, -17.8},
                       AIRCTRL_AXIS_XPOS, anim_aileron_right);
  CreateControlSurface(AIRCTRL_AILERON, 4.8, 0.2, {-17.8, 0.0, -17.8},
                       AIRCTRL_AXIS_XNEG, anim_aileron_left);
  CreateControlSurface(AIRCTRL_ELEVATORTRIM, 5.0, 0.1, {0.0, 0.0, -15.0},
                       AIRCTRL_AXIS_XPOS, anim_elevator);

  // An open canopy brakes: the host reads canopy_pos as the drag factor.
  CreateVariableDragElement(&canopy_pos, 3.33, {0.0, 1.0, 0.0});

  PROPELLANT_HANDLE tank = CreatePropellantResource(kTankCapacityKg, -1.0, 1.0);
  // No thrust until the flight envelope sets the ceiling in the first step.
  th_main = CreateThruster({0.0, 0.0, -5.0}, {0.0, 0.0, 1.0}, 0.0, tank,
                           50000.0, 0.0, 101400.0);
  CreateThrusterGroup(&th_main, 1, THGROUP_MAIN);

  AddMesh(mesh_exterior);
  const VECTOR3 cockpit_offset{0.0, -0.111, 0.333};
  SetMeshVisibilityMode(AddMesh(mesh_cockpit, &cockpit_offset), MESHVIS_VC);
  SetMeshVisibilityMode(AddMesh(mesh_prop, &kSharpPropellerOffset),
                        MESHVIS_ALWAYS);
}
