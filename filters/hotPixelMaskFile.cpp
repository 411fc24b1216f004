/*
 * Converts masks to and from OpenCV 8-bit grey images, reporting each failure through error and a
 * false return.
 */
#include "filters/hotPixelMaskFile.h"

#include <exception>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace filters {

bool saveHotPixelMask(const HotPixelMask& mask, const std::string& path, std::string& error)
{
    if (mask.empty()) {
        error = "the mask is empty";
        return false;
    }
    cv::Mat image(mask.height(), mask.width(), CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < mask.height(); ++y) {
        uint8_t* row = image.ptr<uint8_t>(y);
        for (int x = 0; x < mask.width(); ++x) row[x] = mask.isHot(x, y) ? 255 : 0;
    }
    try {
        // imwrite may throw or return false, and both cases end in false with a message.
        if (cv::imwrite(path, image)) return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    error = "cannot write " + path;
    return false;
}

bool loadHotPixelMask(const std::string& path, int width, int height, HotPixelMask& mask, std::string& error)
{
    cv::Mat image;
    try {
        // IMREAD_GRAYSCALE yields a single channel, so ptr<uint8_t> reads one byte per pixel.
        image = cv::imread(path, cv::IMREAD_GRAYSCALE);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (image.empty()) {
        error = "not an image: " + path;
        return false;
    }
    // error names both sizes, the image's first.
    if (image.cols != width || image.rows != height) {
        error = "the mask is " + std::to_string(image.cols) + " x " + std::to_string(image.rows) +
                ", the sensor " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    HotPixelMask loaded(width, height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            // With a threshold of 128, a pixel saved as 255 reads back hot and one saved as 0
            // reads back clear.
            if (row[x] >= 128) loaded.setHot(x, y, true);
        }
    }
    // mask is assigned only after a full load, so every failure leaves it as it was.
    mask = std::move(loaded);
    return true;
}

}  // namespace filters
