#include "ppnet/processinfo_activity.h"

namespace orv {

bool CProcessinfoActivity::Init() { return true; }

}  // namespace orv
