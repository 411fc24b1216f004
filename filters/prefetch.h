#pragma once

// Asks the processor to fetch the cache line of `p` ahead of its use, to be
// read or to be written; nothing where the compiler offers no such hint.
namespace filters {

inline void prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

inline void prefetchForWrite(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

}  // namespace filters
