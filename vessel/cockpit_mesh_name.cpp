// Compiled once per deliverable: the build sets ZELVAR_COCKPIT_1024 to 1 for
// Zelvar1024, whose cockpit mesh has the larger textures.
#include "vessel/vessel_meshes.h"

#if ZELVAR_COCKPIT_1024
const char* const kCockpitMeshName = "Q58\\Zelvar-Cpit-1024";
#else
const char* const kCockpitMeshName = "Q58\\Zelvar-Cpit";
#endif
