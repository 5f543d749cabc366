#include "base/path_text.h"

namespace orv {

namespace {

template <class Text>
Text Beside(const Text& file, const Text& name) {
  using Char = typename Text::value_type;
  Text out = file;
  const size_t slash = out.rfind(static_cast<Char>('\\'));
  if (slash != Text::npos) out.resize(slash);
  out += static_cast<Char>('\\');
  out += name;
  return out;
}

}  // namespace

std::string PathBesideFile(const std::string& file, const std::string& name) {
  return Beside(file, name);
}

std::wstring PathBesideFile(const std::wstring& file, const std::wstring& name) {
  return Beside(file, name);
}

}  // namespace orv
