// Shows what the state service answered: a text buffer of the caller's is
// read up to its first zero and never beyond its size (an answer may fill it
// without a terminator), and rendered as one printable line. Platform-free.
#pragma once

#include <cstddef>
#include <string>

namespace orv {

// Well-formed UTF-8 without control characters as is (names and account
// entries are UTF-8); every other byte, a backslash and an ill-formed
// sequence byte by byte, as \xNN (a backslash doubled).
std::string AnswerText(const char* buffer, size_t size);

}  // namespace orv
