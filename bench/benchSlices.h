// A benchmark input's events in memory, cut in slices of a given length as
// a reader gives them (what orvane-raw serve and playback hand on).
#pragma once

#include <string>
#include <vector>

#include "benchInputs.h"

namespace bench {

struct Slices {
    std::vector<orvane::Event2D> events;
    std::vector<size_t> starts;  // slice i is [starts[i], starts[i + 1])
    std::string path;            // the input's file
};

// Reads the whole input (written first unless it is there); empty events when it cannot.
inline Slices readSlices(const Input& in, uint64_t sliceUs)
{
    Slices s;
    s.path = prepare(in);
    auto reader = s.path.empty() ? nullptr : orvane::DvsFileReader::createFileReader(s.path);
    if (!reader) return s;
    reader->loadFile();
    while (auto slice = reader->readNextSlice(sliceUs)) {
        s.starts.push_back(s.events.size());
        s.events.insert(s.events.end(), slice->begin(), slice->end());
    }
    s.starts.push_back(s.events.size());
    return s;
}

}  // namespace bench
