// Test helper: shows the arguments that its C run-time handed to main, so a
// test sees what a program started through ChildProcess receives.
//   arguments_helper [argument]...
// Prints the number of arguments after its own name on one line, then each
// of them on a line of its own, and exits with code 0.
#include <cstdio>

namespace orv {

int ArgumentsHelperMain(int argc, char** argv) {
  std::printf("%d\n", argc - 1);
  for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::ArgumentsHelperMain(argc, argv);
}
