/*
 * Finishes an export by reading the temporary video back through FFmpeg and comparing its frame
 * count with the frames written. Only a match leads to the rename to the chosen name, and any
 * failure deletes the temporary file.
 */
#include "render/finishVideoFile.h"

#include <filesystem>
#include <system_error>

#include <opencv2/videoio.hpp>

namespace render {

namespace fs = std::filesystem;

bool moveToChosenName(const std::string& temporary, const std::string& chosen, std::string& error)
{
    std::error_code failure;
    const fs::path target = fs::u8path(chosen);
    // A folder at the chosen name would block the rename; fs::remove deletes it only when it is
    // empty, and the rename's own error code alone decides the result.
    if (fs::is_directory(target, failure)) fs::remove(target, failure);
    fs::rename(fs::u8path(temporary), target, failure);
    if (!failure) return true;
    error = "cannot save " + chosen + ": " + failure.message();
    return false;
}

bool finishVideoFile(const std::string& temporary, const std::string& chosen, uint64_t frames,
                     std::string& error)
{
    // -1 stays when the file cannot be opened or OpenCV throws, and either counts as an incomplete
    // write.
    double found = -1;
    try {
        cv::VideoCapture check(temporary, cv::CAP_FFMPEG);
        if (check.isOpened()) found = check.get(cv::CAP_PROP_FRAME_COUNT);
    } catch (const cv::Exception&) {
    }
    bool done = false;
    // The count comes back as a double and is rounded to the nearest whole number before the
    // comparison.
    if (found < 0 || uint64_t(found + 0.5) != frames)
        error = "the video could not be written completely to " + chosen + " (is the disk full?)";
    else
        done = moveToChosenName(temporary, chosen, error);
    if (!done) {
        std::error_code ignored;
        fs::remove(fs::u8path(temporary), ignored);
    }
    return done;
}

}  // namespace render
