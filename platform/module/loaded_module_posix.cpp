#include <dlfcn.h>
#include <link.h>

#include "platform/module/loaded_module.h"

namespace platform {

HINSTANCE FindLoadedModule(const char* name) {
  void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
  // A no-load open still counts as a reference; give it back so that the
  // lookup does not keep the module in memory (GetModuleHandleA does not).
  if (handle != nullptr) dlclose(handle);
  return static_cast<HINSTANCE>(handle);
}

void* FindExport(HINSTANCE module, const char* name) {
  if (module == nullptr) return nullptr;
  void* symbol = dlsym(module, name);
  if (symbol == nullptr) return nullptr;
  // dlsym also searches the module's dependencies; keep only a symbol that
  // the module defines itself.
  Dl_info where{};
  link_map* owner = nullptr;
  if (dladdr1(symbol, &where, reinterpret_cast<void**>(&owner),
              RTLD_DL_LINKMAP) == 0 ||
      owner != module) {
    return nullptr;
  }
  return symbol;
}

HINSTANCE ThisModule() {
  // The loader's own record of this object, which is what dlopen returns
  // for it; asking for it takes no reference, unlike dlopen.
  Dl_info info{};
  link_map* map = nullptr;
  static const int anchor = 0;
  if (dladdr1(&anchor, &info, reinterpret_cast<void**>(&map),
              RTLD_DL_LINKMAP) == 0) {
    return nullptr;
  }
  return static_cast<HINSTANCE>(map);
}

}  // namespace platform
