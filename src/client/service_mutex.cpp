#include "client/service_mutex.h"

#include <windows.h>

#include "base/kernel_object_names.h"
#include "base/scoped_handle.h"

namespace orv {

bool ServiceMutexExists() {
  // Opened only to learn that it exists, and closed again at once.
  ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, TRUE, kServiceMutexName));
  return mutex.Valid();
}

}  // namespace orv
