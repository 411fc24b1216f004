#pragma once

#include <cstdint>
#include <string>

// The viewer's time text: minutes:seconds:microseconds, padded to at least
// 2, 2 and 6 digits. Minutes are not reduced (there is no hour field), so
// 6,000,000,000 us reads 100:00:000000.
std::string formatTimestamp(uint64_t us);
