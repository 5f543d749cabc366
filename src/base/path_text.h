// Paths as text, without the file system. Platform-free.
#pragma once

#include <string>

namespace orv {

// `name` in the folder of `file`: `file` cut before its last backslash, then
// a backslash and `name`. A `file` without any backslash is kept whole and
// gets the backslash and `name` appended.
std::string PathBesideFile(const std::string& file, const std::string& name);
std::wstring PathBesideFile(const std::wstring& file, const std::wstring& name);

}  // namespace orv
