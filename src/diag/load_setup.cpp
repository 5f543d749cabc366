#include "diag/load_setup.h"

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "base/module_path.h"
#include "diag/process_env.h"
#include "diag/tracer.h"

namespace orv {

namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

int ReadConfiguredLevel(HMODULE module) {
  const std::string path = PathInModuleDir(module, "log.config");
  // An unreadable module path counts as a missing file.
  UniqueFile file(path.empty() ? nullptr : std::fopen(path.c_str(), "r"));
  if (!file) return kTraceWarning;
  // The whole content is the name, so a trailing line break or any other text
  // makes it unrecognised (level 0).
  char text[65] = {};
  size_t length = std::fread(text, 1, 64, file.get());
  if (length > 63) length = 63;
  text[length] = '\0';
  return Tracer::LevelFromName(text);
}

}  // namespace

void RunLoadTimeSetup(void* module) {
  const int level = ReadConfiguredLevel(static_cast<HMODULE>(module));
  Tracer::SetModule(module);
  Tracer::PrepareMarkPath();
  // Without log files the module still works; the result does not matter.
  Tracer::Init(level);
}

void RunUnloadTeardown() {
  CProcessEnv::Destroy();
  Tracer::Init(kTraceOff);
}

}  // namespace orv
