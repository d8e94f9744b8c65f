// The four mesh templates, loaded by every construction and shared by all
// Zelvars (the host owns them and hands out the same handle per name).
#pragma once

#include "orbiter/orbiter_api.h"

extern MESHHANDLE mesh_exterior;
extern MESHHANDLE mesh_cockpit;
extern MESHHANDLE mesh_prop;
extern MESHHANDLE mesh_prop_blurred;

// The cockpit mesh: the one difference between the two deliverables, fixed
// when the module is built.
extern const char* const kCockpitMeshName;

// Loads the four templates, in the order the host is asked for them.
void LoadVesselMeshes();
