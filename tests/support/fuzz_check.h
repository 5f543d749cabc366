// Test support: the fuzz targets' check. A broken promise ends the run at
// once, in every build mode, so that libFuzzer saves the input.
#pragma once

#define ORV_FUZZ_CHECK(condition)       \
  do {                                  \
    if (!(condition)) __builtin_trap(); \
  } while (0)
