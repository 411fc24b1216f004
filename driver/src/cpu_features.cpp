/*
 * Reports once per process whether AVX2 with POPCNT and BMI can be used. The answer is cached in a
 * function-local static, so the cpuid queries run only on the first call; builds without
 * ORVANE_X86_64 always answer false.
 */
#include "cpu_features.h"

#if defined(ORVANE_X86_64) && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#endif

namespace orvane::detail {

bool cpuHasAvx2()
{
#if defined(ORVANE_X86_64) && defined(_MSC_VER)
    static const bool has = [] {
        int r[4];
        __cpuid(r, 0);
        // Leaf 7 holds the AVX2 and BMI flags, so a processor whose highest standard leaf is below
        // 7 cannot report them.
        if (r[0] < 7) return false;
        __cpuid(r, 1);
        const bool osxsave = (r[2] & (1 << 27)) != 0, avx = (r[2] & (1 << 28)) != 0;
        const bool popcnt = (r[2] & (1 << 23)) != 0;
        if (!osxsave || !avx || !popcnt) return false;
        if ((_xgetbv(0) & 6) != 6) return false;  // the system saves the vector registers
        __cpuidex(r, 7, 0);
        const bool avx2 = (r[1] & (1 << 5)) != 0, bmi = (r[1] & (1 << 3)) != 0;
        return avx2 && bmi;
    }();
    return has;
#elif defined(ORVANE_X86_64)
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
               __builtin_cpu_supports("bmi");
    }();
    return has;
#else
    return false;
#endif
}

}  // namespace orvane::detail
