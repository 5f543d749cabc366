// The state service's presence: its host program holds a named mutex while it
// runs. Both clients' IsServerAlive ask only this; no message is exchanged.
#pragma once

namespace orv {

// The mutex's name; the reference service creates it under this name.
extern const wchar_t kServiceMutexName[];

// True while some process holds a handle to the mutex.
bool ServiceMutexExists();

}  // namespace orv
