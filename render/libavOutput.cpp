/*
 * Closes an FFmpeg output container, writing its trailer when asked, and turns the first failure
 * met into an error message naming the path.
 */
#include "render/libavOutput.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

namespace render {

std::string libavError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

bool closeOutput(AVFormatContext*& container, bool complete, const std::string& path, std::string& error)
{
    if (!container) return true;
    int result = 0;
    if (complete) result = av_write_trailer(container);
    if (container->pb) {
        // Each later step keeps an earlier failure: a trailer error outranks a remembered write
        // error, and both outrank an error from closing.
        if (result >= 0 && container->pb->error < 0) result = container->pb->error;
        const int closed = avio_closep(&container->pb);
        if (result >= 0) result = closed;
    }
    avformat_free_context(container);
    container = nullptr;
    // A message already in `error` is kept, so the first cause reported wins.
    if (result < 0 && error.empty()) error = "writing " + path + " failed: " + libavError(result);
    return result >= 0;
}

}  // namespace render
