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

int closeOutput(AVFormatContext*& container, bool complete)
{
    if (!container) return 0;
    int result = 0;
    if (complete) result = av_write_trailer(container);
    if (container->pb) {
        if (result >= 0 && container->pb->error < 0) result = container->pb->error;
        const int closed = avio_closep(&container->pb);
        if (result >= 0) result = closed;
    }
    avformat_free_context(container);
    container = nullptr;
    return result;
}

}  // namespace render
