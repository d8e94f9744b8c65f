/*
 * Fills the four global mesh handles, which stay null until the first Zelvar is built; every
 * construction reloads them and overwrites the handles.
 */
#include "vessel/vessel_meshes.h"

MESHHANDLE mesh_exterior = nullptr;
MESHHANDLE mesh_cockpit = nullptr;
MESHHANDLE mesh_prop = nullptr;
MESHHANDLE mesh_prop_blurred = nullptr;

void LoadVesselMeshes() {
  mesh_exterior = oapiLoadMeshGlobal("Q58\\Zelvar");
  mesh_cockpit = oapiLoadMeshGlobal(kCockpitMeshName);
  mesh_prop = oapiLoadMeshGlobal("Q58\\Zelvar-Prop");
  mesh_prop_blurred = oapiLoadMeshGlobal("Q58\\Zelvar-Prop-Blurred");
}
