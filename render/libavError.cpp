/*
 * Turns an FFmpeg error code into its text, read by av_strerror into a zeroed buffer.
 */
#include "render/libavError.h"

extern "C" {
#include <libavutil/error.h>
}

namespace render {

std::string libavError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace render
