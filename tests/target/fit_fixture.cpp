// A program for the checks of the board fit check itself: a character array on the stack, so
// that a build with the stack protector checks it.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  char name[64];
  std::strncpy(name, argc > 0 ? argv[0] : "", sizeof name - 1);
  name[sizeof name - 1] = '\0';
  std::puts(name);
  return 0;
}
