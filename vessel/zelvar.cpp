/*
 * Builds a Zelvar by loading the shared meshes and then defining its animations.
 */
#include "vessel/zelvar.h"

#include "vessel/vessel_meshes.h"

Zelvar::Zelvar(OBJHANDLE vessel, int flight_model)
    : VESSEL2(vessel, flight_model) {
  LoadVesselMeshes();
  DefineAnimations();
}
