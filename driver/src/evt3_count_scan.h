// The pass of loadFile over EVT 3.0 words: counts the events and follows the
// running maximum of their times, looking only at what decides them (the
// time words, ADDR_X words and vector masks). It keeps the time state of
// Evt3State but not the row state; RowStateSearch (evt3_scan.h) recovers
// that where the index needs it.
//
// Kernels: AVX2 (16 words at a time) where the processor has it, SSE2 (8
// words) on any other x86-64, and plain code elsewhere; all give the same
// result.
#pragma once

#include <cstdint>

#include "evt3_decoder.h"

namespace orvane::detail {

struct Evt3Count {
    uint64_t count = 0;    // events passed
    uint64_t maxTime = 0;  // running maximum of their times (when count > 0)
};

enum class ScanKernel { Best, Avx2, Sse2, Portable };

// The kernel that ScanKernel::Best stands for on this processor.
ScanKernel bestScanKernel();

// Counts the events of the words [p, end) (a trailing odd byte is ignored).
// The state must have seen a TIME_HIGH.
void countEvt3Events(const uint8_t* p, const uint8_t* end, Evt3State& s, Evt3Count& out,
                     ScanKernel kernel = ScanKernel::Best);

}  // namespace orvane::detail
