// What the fuzzer does with one input file; the robustness test runs the
// same steps on the seeds, on inputs the fuzzer once found and on mutations.
// A broken promise of the reader aborts.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "orvane/driver.h"

namespace orvane_fuzz {

inline void exerciseReader(const std::string& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) return;
    reader->loadFile();
    uint64_t first = 0, last = 0;
    reader->getStartTimestamp(first);
    reader->getEndTimestamp(last);
    (void)reader->getWidth();
    (void)reader->getHeight();
    (void)reader->getFormat();
    const uint64_t count = reader->getEventCount();

    // Everything once through slices (coarser when the recording is long), checking the contract.
    const uint64_t span = last - first;
    uint64_t step = 33333;
    while (span / step > 200) step *= 4;
    uint64_t seen = 0;
    for (int i = 0; i < 400; ++i) {
        const uint64_t from = reader->getCurrentTimestamp();
        auto slice = reader->readNextSlice(step);
        if (!slice) {
            if (seen != count) std::abort();  // every event in exactly one slice
            break;
        }
        seen += slice->size();
        if (reader->getCurrentTimestamp() != from + step) std::abort();
    }

    // Seeks around the recording, each followed by a slice and a few events.
    const uint64_t targets[] = {0,        first,        last,         first + span / 3, first + span / 2,
                                last + 1, ~uint64_t(0), first - 33333};
    for (uint64_t t : targets) {
        const bool ok = reader->seekTime(t);
        if (ok != (count > 0 && t <= last)) std::abort();
        auto slice = reader->readNextSlice(33333);
        if (ok && !slice) std::abort();
        auto some = reader->readNextEvents(7);
        if (some && some->size() > 7) std::abort();
    }
}

}  // namespace orvane_fuzz
