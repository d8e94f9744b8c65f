// Finding modules and their exports in the running process.
//
// Windows: GetModuleHandleA and GetProcAddress. POSIX: the dynamic loader,
// with the same meaning: a lookup never loads a module, never keeps one
// loaded, and an export lookup sees only the module's own exports, not
// those of the libraries it depends on.
#pragma once

#include "orbiter/orbiter_api.h"

namespace platform {

// The handle of the module already loaded under `name`, or null. On POSIX
// the name is matched against each loaded object's file name and
// shared-object name (soname).
HINSTANCE FindLoadedModule(const char* name);

// The address of the function `name` exported by `module` itself, or null.
void* FindExport(HINSTANCE module, const char* name);

// The handle of the module this code is linked into.
HINSTANCE ThisModule();

}  // namespace platform
