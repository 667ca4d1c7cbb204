// Hints to the compiler about where the core's time goes, for the optimisation level the build
// uses: small functions there are not all inlined by themselves.
//
// PLOVIS_COLD marks a function that runs rarely, such as an array's growth step: the compiler
// keeps it out of line, so that the fast path it is called from stays small and saves no
// registers for the call it would otherwise hold.
//
// PLOVIS_INLINE marks a function of a few instructions that the parser calls for nearly every
// token (comparing a token with a keyword or a character): inlined, where a call would cost
// as much as its body.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define PLOVIS_COLD __attribute__((noinline, cold))
#define PLOVIS_INLINE inline __attribute__((always_inline))
#elif defined(_MSC_VER)
#define PLOVIS_COLD __declspec(noinline)
#define PLOVIS_INLINE __forceinline
#else
#define PLOVIS_COLD
#define PLOVIS_INLINE inline
#endif
