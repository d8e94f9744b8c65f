/*
 * DllMain forwards process attach and detach to the module hooks and ignores thread events.
 */
#include <windows.h>

#include "platform/module/module_entry.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      OnModuleAttach(module);
      break;
    case DLL_PROCESS_DETACH:
      OnModuleDetach(module);
      break;
    default:  // thread attach and detach
      break;
  }
  return TRUE;
}
