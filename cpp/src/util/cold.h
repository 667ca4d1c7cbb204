// PLOVIS_COLD marks a function that runs rarely, such as an array's growth step: the compiler
// keeps it out of line, so that the fast path it is called from stays small and saves no
// registers for the call it would otherwise hold.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define PLOVIS_COLD __attribute__((noinline, cold))
#elif defined(_MSC_VER)
#define PLOVIS_COLD __declspec(noinline)
#else
#define PLOVIS_COLD
#endif
