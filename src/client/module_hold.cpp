#include "client/module_hold.h"

namespace orv {

namespace {

// An address inside this module.
void Anchor() {}

}  // namespace

ModuleHold::ModuleHold() : owner_thread_(GetCurrentThreadId()) {}

bool ModuleHold::Take() {
  const LPCWSTR address = reinterpret_cast<LPCWSTR>(reinterpret_cast<void*>(&Anchor));
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          address, &module)) {
    return false;
  }
  // Linked into the program: it is loaded for as long as anything runs.
  if (module == GetModuleHandleW(nullptr)) return true;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, address, &module)) return false;
  module_ = module;
  return true;
}

HMODULE ModuleHold::Give() {
  if (GetCurrentThreadId() != owner_thread_) return nullptr;
  const HMODULE module = module_;
  module_ = nullptr;
  return module;
}

}  // namespace orv
