// The scope tracer, the same in both builds: entry and exit lines at Trace,
// and a slow-call line (Debug above 20 ms, Info above 50 ms) on the tracer's
// own clock.
#include "diag/tracer.h"

namespace orv {

FunctionTracer::FunctionTracer(const char* file, const char* function, int line)
    : file_(file), function_(function), line_(line), start_(Tracer::ClockMs()) {
  Tracer::Log(file_, function_, line_, "trace", kTraceTrace, "Entry function %s\n",
              function_);
}

FunctionTracer::~FunctionTracer() {
  // Unsigned difference: right across the counter's wrap.
  const uint32_t elapsed = Tracer::ClockMs() - start_;
  Tracer::Log(file_, function_, line_, "trace", kTraceTrace,
              "Exit function %s time cost %u\n", function_, elapsed);
  if (elapsed > 50) {
    Tracer::Log(file_, function_, line_, "trace", kTraceInfo,
                "Function %s time cost %u\n", function_, elapsed);
  } else if (elapsed > 20) {
    Tracer::Log(file_, function_, line_, "trace", kTraceDebug,
                "Function %s time cost %u\n", function_, elapsed);
  }
}

}  // namespace orv
