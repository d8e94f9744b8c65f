// The module's entry points: what the host calls by name, and what runs
// when the module is loaded and unloaded.
#include <new>

#include "platform/module/loaded_module.h"
#include "platform/module/module_entry.h"
#include "vessel/zelvar.h"

namespace {

using ExitHook = void (*)(HINSTANCE module);

ExitHook exit_hook = nullptr;
int module_version = 0;

ExitHook FindExitHook(HINSTANCE module, const char* name) {
  return reinterpret_cast<ExitHook>(platform::FindExport(module, name));
}

}  // namespace

void OnModuleAttach(HINSTANCE module) {
  InitLib(module);
  exit_hook = FindExitHook(module, "ExitModule");
  if (exit_hook == nullptr) exit_hook = FindExitHook(module, "opcDLLExit");
}

void OnModuleDetach(HINSTANCE module) {
  if (exit_hook != nullptr) exit_hook(module);
}

MODULE_EXPORT int GetModuleVersion() {
  // The version names the release, not the build date.
  if (module_version == 0) module_version = Date2Int("Apr 25 2006");
  return module_version;
}

MODULE_EXPORT VESSEL* ovcInit(OBJHANDLE vessel, int flight_model) {
  return new (std::nothrow) Zelvar(vessel, flight_model);
}

MODULE_EXPORT void ovcExit(VESSEL* vessel) {
  if (vessel == nullptr) return;
  // The host's interface has no virtual destructor: destroy as a Zelvar.
  delete static_cast<Zelvar*>(static_cast<VESSEL2*>(vessel));
}
