#pragma once

// Marks what OrvaneBase exports. The library is built with hidden symbols by
// default; only declarations carrying ORVANE_BASE_EXPORT leave the library.
// ORVANE_BASE_BUILDING is defined while the library itself is compiled.
#if defined(_WIN32)
#if defined(ORVANE_BASE_BUILDING)
#define ORVANE_BASE_EXPORT __declspec(dllexport)
#else
#define ORVANE_BASE_EXPORT __declspec(dllimport)
#endif
#elif defined(__GNUC__) || defined(__clang__)
#define ORVANE_BASE_EXPORT __attribute__((visibility("default")))
#else
#define ORVANE_BASE_EXPORT
#endif

// For inline members of an exported class that must stay visible when the
// including module hides inline functions (-fvisibility-inlines-hidden).
// Windows exports a dllexport class's inline members anyway.
#if !defined(_WIN32) && (defined(__GNUC__) || defined(__clang__))
#define ORVANE_BASE_INLINE_EXPORT __attribute__((visibility("default")))
#else
#define ORVANE_BASE_INLINE_EXPORT
#endif

// Lets GCC and Clang check printf-style arguments against their format.
#if defined(__GNUC__) || defined(__clang__)
#define ORVANE_BASE_PRINTF(formatIndex, firstArgIndex) \
    __attribute__((format(printf, formatIndex, firstArgIndex)))
#else
#define ORVANE_BASE_PRINTF(formatIndex, firstArgIndex)
#endif
