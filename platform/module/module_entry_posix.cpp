/*
 * The loader's constructor and destructor forward load and unload to the module hooks with this
 * object's handle.
 */
#include "platform/module/loaded_module.h"
#include "platform/module/module_entry.h"

namespace {

HINSTANCE this_module = nullptr;

__attribute__((constructor)) void ModuleLoaded() {
  this_module = platform::ThisModule();
  OnModuleAttach(this_module);
}

__attribute__((destructor)) void ModuleUnloading() {
  OnModuleDetach(this_module);
}

}  // namespace
