// Test support: command lines for CreateProcessW made from separate
// arguments, quoted so that the program gets each argument back exactly as
// given, through CommandLineToArgvW or the C run-time's own argv. The one
// place where a command line is put together; platform-free.
//
//   BuildCommandLine(L"C:\\bin\\helper.exe", {L"--name", L"two words"})
//     == L"\"C:\\bin\\helper.exe\" --name \"two words\""
#pragma once

#include <string>
#include <vector>

namespace orv {

// `argument` as it must stand in a command line: as it is when it is not
// empty and holds no blank, tab, line feed, vertical tab or quote; otherwise
// in quotes, each quote escaped and the backslashes before a quote or before
// the closing quote doubled (elsewhere backslashes are taken literally).
std::wstring QuoteArgument(const std::wstring& argument);

// The program in quotes (a path holds no quote, and the program name is read
// up to the next quote, without escapes), then each argument quoted, all
// separated by single blanks.
std::wstring BuildCommandLine(const std::wstring& program,
                              const std::vector<std::wstring>& arguments);

}  // namespace orv
