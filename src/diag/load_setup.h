// What a module of this project does when it is loaded: the DLL's entry point
// on DLL_PROCESS_ATTACH, and the project's programs at start, each with its own
// module handle. Needs no <windows.h>.
#pragma once

namespace orv {

// Reads the level from "log.config" beside `module` (an HMODULE; missing file:
// warning level; any content other than exactly a level name: level 0, no
// logging), then starts the tracer for that module.
void RunLoadTimeSetup(void* module);

// What a module does when it is unloaded while the process goes on
// (FreeLibrary; not at process exit): the process environment ends, its
// closing banner written, and the log files are closed, so that nothing of
// the module stays open and a later load appends to them.
void RunUnloadTeardown();

}  // namespace orv
