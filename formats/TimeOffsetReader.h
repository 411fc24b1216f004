// A raw EVT reader whose times are shifted by the header's "time_offset_us":
// raw EVT files count from near zero, so a conversion to raw keeps the
// original start in that header line and this reader adds it back.
#pragma once

#include <memory>

#include "orvane/driver.h"

namespace orvane::formats {

class TimeOffsetReader final : public DvsFileReader {
public:
    TimeOffsetReader(std::unique_ptr<DvsFileReader> inner, uint64_t offset);

    void loadFile() override { inner->loadFile(); }
    void getStartTimestamp(uint64_t& timestamp) override;
    void getEndTimestamp(uint64_t& timestamp) override;
    bool seekTime(uint64_t timestamp) override;
    uint16_t getWidth() override { return inner->getWidth(); }
    uint16_t getHeight() override { return inner->getHeight(); }
    uint64_t getCurrentTimestamp() override;
    RawEventStreamFormat getFormat() override { return inner->getFormat(); }
    std::shared_ptr<std::vector<Event2D>> readNextSlice(uint64_t durationUs) override;
    uint64_t getEventCount() override { return inner->getEventCount(); }
    uint64_t getDataSize() override { return inner->getDataSize(); }
    std::shared_ptr<std::vector<Event2D>> readNextEvents(uint32_t maxCount) override;

private:
    std::shared_ptr<std::vector<Event2D>> shifted(std::shared_ptr<std::vector<Event2D>> events) const;

    std::unique_ptr<DvsFileReader> inner;
    uint64_t offset;
    // After a seek before the offset: the time still to pass before the
    // inner reader's position (its zero).
    uint64_t lead = 0;
};

// The reader with the offset of its header's "time_offset_us" line added, or
// the reader itself when it has none.
std::unique_ptr<DvsFileReader> withTimeOffset(std::unique_ptr<DvsFileReader> reader);

}  // namespace orvane::formats
