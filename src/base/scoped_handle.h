// The owners of every kind of Win32 handle the library holds, each an alias
// of ScopedGeneric (base/scoped_generic.h) over its traits. Windows only.
//
//   ScopedHandle      kernel handles (events, mutexes, mappings, threads,
//                     processes, files, snapshots): CloseHandle. Both null
//                     and INVALID_HANDLE_VALUE mean "none", since the system
//                     returns either on failure depending on the call.
//   ScopedFindHandle  FindFirstFile searches: FindClose.
//   ScopedDesktop     desktops (HDESK): CloseDesktop.
//   ScopedWindow      windows: DestroyWindow. A window can be destroyed only
//                     by the thread that created it, so its owner lives and
//                     dies on that thread.
//   ScopedView        the address of a mapped view of a file mapping:
//                     UnmapViewOfFile.
#pragma once

#include <windows.h>

#include "base/scoped_generic.h"

namespace orv {

struct KernelHandleTraits {
  static HANDLE InvalidValue() { return nullptr; }
  static bool IsValid(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
  }
  static void Free(HANDLE handle) { CloseHandle(handle); }
};
using ScopedHandle = ScopedGeneric<HANDLE, KernelHandleTraits>;

// "None" as for kernel handles; what FindFirstFile returns on failure.
struct FindHandleTraits : KernelHandleTraits {
  static HANDLE InvalidValue() { return INVALID_HANDLE_VALUE; }
  static void Free(HANDLE handle) { FindClose(handle); }
};
using ScopedFindHandle = ScopedGeneric<HANDLE, FindHandleTraits>;

struct DesktopTraits {
  static HDESK InvalidValue() { return nullptr; }
  static bool IsValid(HDESK desktop) { return desktop != nullptr; }
  static void Free(HDESK desktop) { CloseDesktop(desktop); }
};
using ScopedDesktop = ScopedGeneric<HDESK, DesktopTraits>;

struct WindowTraits {
  static HWND InvalidValue() { return nullptr; }
  static bool IsValid(HWND window) { return window != nullptr; }
  // A window that someone else destroyed already is left alone.
  static void Free(HWND window) {
    if (IsWindow(window)) DestroyWindow(window);
  }
};
using ScopedWindow = ScopedGeneric<HWND, WindowTraits>;

struct ViewTraits {
  static void* InvalidValue() { return nullptr; }
  static bool IsValid(void* address) { return address != nullptr; }
  static void Free(void* address) { UnmapViewOfFile(address); }
};
using ScopedView = ScopedGeneric<void*, ViewTraits>;

}  // namespace orv
