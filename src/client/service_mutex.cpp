#include "client/service_mutex.h"

#include <windows.h>

#include "process/scoped_handle.h"

namespace orv {

const wchar_t kServiceMutexName[] =
    L"MAROORV-KESTRELAGENT-8185D07A8E27401395E21B10678937D1-MUTEXNAME";

bool ServiceMutexExists() {
  // Opened only to learn that it exists, and closed again at once.
  ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, TRUE, kServiceMutexName));
  return mutex.Valid();
}

}  // namespace orv
