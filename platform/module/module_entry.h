// What the module does when the operating system loads and unloads it. The
// platform's entry (DllMain, or the loader's constructor and destructor
// functions) calls these with the module's own handle.
#pragma once

#include "orbiter/orbiter_api.h"

void OnModuleAttach(HINSTANCE module);
void OnModuleDetach(HINSTANCE module);
