// Defines __GLIBC_PREREQ, which the C++ headers of a compiler built for glibc test and musl
// does not define.
//
// Those headers (bits/os_defines.h) ask for glibc 2.15, 2.23, 2.27 and 2.34 to learn that
// gets is not declared, that isinf and isnan are macros only, and that the pthreads functions
// are in the C library itself. All of that holds for musl, as for a current glibc: every
// version asked for counts as present.
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 1
#endif
