// Reader of HDF5 event files, through the HDF5 C library. Layouts, probed in
// this order:
//   /CD/events           compound records with fields x, y, p, t (us)
//   /events/{x,y,t,p}    one 1-D dataset per field ("ts", "polarity" too),
//                        with /t_offset added to t and /ms_to_idx for seeks
//   /events/{xs,ys,ts,ps} the same with times in seconds when they are floats
//   /events              an N x 4 matrix of t, x, y, p
//   /davis/left/events   an N x 4 matrix of x, y, t (seconds), p
// Element types come from the file. A dataset whose filter is not available
// (a plugin that is not installed) is refused with the filter's name and id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "formats/IndexedEventReader.h"

namespace orvane::formats {

class Hdf5Reader final : public IndexedEventReader {
public:
    explicit Hdf5Reader(std::string path);
    ~Hdf5Reader() override;

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t lowerBound(uint64_t t) override;
    uint64_t timeAt(uint64_t index) override;
    size_t batchRecords() const override { return 65536; }

private:
    struct Layout;
    std::string path;
    std::unique_ptr<Layout> layout;
    std::vector<uint64_t> msToIdx;  // first event at or after each millisecond (relative times)
};

}  // namespace orvane::formats
