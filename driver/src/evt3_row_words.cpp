/*
 * Holds the row-word width in a relaxed atomic, set at start-up to the widest built and supported
 * path and lowered on request.
 */
#include "evt3_row_words.h"

#include <atomic>

namespace orvane::detail::evt3 {

namespace {

unsigned widest()
{
    if (!kHasRowWords) return 0;
    return cpuHasAvx2() ? 16 : 8;
}

std::atomic<unsigned> width{widest()};

}  // namespace

unsigned rowWordsWidth()
{
    return width.load(std::memory_order_relaxed);
}

void setRowWordsWidth(unsigned words)
{
    // setRowWordsWidth(12) gives 8; below 8 gives 0.
    width.store(words >= 16  ? widest()
                : words >= 8 ? (kHasRowWords ? 8u : 0u)
                             : 0u,
                std::memory_order_relaxed);
}

}  // namespace orvane::detail::evt3
