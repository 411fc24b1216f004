#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filters {

// Pixels whose events are dropped, in sensor coordinates: one byte per pixel,
// row after row, non-zero for a hot pixel.
class HotPixelMask {
public:
    HotPixelMask() = default;
    HotPixelMask(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    bool isHot(int x, int y) const { return hot[size_t(y) * size_t(width_) + size_t(x)] != 0; }
    void setHot(int x, int y, bool on);
    // The number of hot pixels.
    uint64_t hotCount() const { return count; }
    const std::vector<uint8_t>& pixels() const { return hot; }

    bool operator==(const HotPixelMask& o) const
    {
        return width_ == o.width_ && height_ == o.height_ && hot == o.hot;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> hot;
    uint64_t count = 0;
};

}  // namespace filters
