/*
 * Splits microseconds into whole minutes, seconds and microseconds and prints them: 61,500,000 us
 * reads 01:01:500000.
 */
#include "render/formatTimestamp.h"

#include <cinttypes>
#include <cstdio>

std::string formatTimestamp(uint64_t us)
{
    const uint64_t minutes = us / 60000000u;
    const uint64_t seconds = (us / 1000000u) % 60u;
    const uint64_t micros = us % 1000000u;
    char text[48];
    std::snprintf(text, sizeof text, "%02" PRIu64 ":%02" PRIu64 ":%06" PRIu64, minutes, seconds, micros);
    return text;
}
