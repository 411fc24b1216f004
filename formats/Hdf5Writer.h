// HDF5 output in the dataset layout: /events/{x,y,t,p} (u16, u16, i64 times
// relative to /t_offset, u8), chunked and deflated, /ms_to_idx (the first
// event at or after each millisecond), /t_offset, and width and height
// attributes on the file.
#pragma once

#include <memory>
#include <vector>

#include "formats/EventWriter.h"

namespace orvane::formats {

class Hdf5Writer final : public EventWriter {
public:
    Hdf5Writer();
    ~Hdf5Writer() override;

protected:
    bool begin(const std::string& temporaryPath, const WriterOptions& options) override;
    bool append(const Event2D* first, const Event2D* last) override;
    bool finish() override;
    void abandon() override;

private:
    struct Files;
    bool flush();

    std::unique_ptr<Files> files;
    uint64_t count = 0;
    bool started = false;
    int64_t offset = 0;             // t_offset: the first event's time
    std::vector<uint64_t> msToIdx;  // first event at or after each millisecond
    std::vector<uint16_t> xs, ys;   // events not yet written
    std::vector<int64_t> ts;
    std::vector<uint8_t> ps;
};

}  // namespace orvane::formats
