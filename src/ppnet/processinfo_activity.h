// Process information of the nodes a responder watches. The responder
// initialises it with its other activities; nothing more is asked of it.
// Free of <windows.h>.
//
// Threads: only the light responder's receiver thread calls it.
#pragma once

namespace orv {

class CProcessinfoActivity {
 public:
  bool Init();
};

}  // namespace orv
