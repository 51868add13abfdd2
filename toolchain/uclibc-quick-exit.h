// Declares quick_exit and at_quick_exit, which uClibc-ng lacks, for libstdc++'s <cstdlib>.
//
// The C++ headers come from a compiler built for glibc; their configuration says the C
// library has both functions, so <cstdlib> names them. Declared here, they compile; a program
// that calls one fails to link, since no library defines it.
#ifdef __cplusplus
extern "C" {
int at_quick_exit(void (*function)()) noexcept;
[[noreturn]] void quick_exit(int status) noexcept;
}
#endif
