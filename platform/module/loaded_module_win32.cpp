/*
 * Implements module and export lookup directly on GetModuleHandleA and GetProcAddress, neither of
 * which loads a module.
 */
#include <windows.h>

#include "platform/module/loaded_module.h"

namespace platform {

HINSTANCE FindLoadedModule(const char* name) { return GetModuleHandleA(name); }

void* FindExport(HINSTANCE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  // Asks for the module holding ThisModule's own code, without taking a reference on it.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&ThisModule), &module);
  return module;
}

}  // namespace platform
