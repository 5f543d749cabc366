#include "ppnet/processinfo_activity.h"

bool CProcessinfoActivity::Init() { return true; }
