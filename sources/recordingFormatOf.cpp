/*
 * Reads only the first kDetectionBytes of a file and works out its size, then lets
 * detectRecordingFormat pick the format from those bytes and that size.
 */
#include "sources/recordingFormatOf.h"

#include <cstdint>
#include <cstdio>
#include <vector>

orvane::formats::RecordingFormat recordingFormatOf(const std::string& path)
{
    using orvane::formats::RecordingFormat;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return RecordingFormat::Unknown;
    }
    std::vector<uint8_t> head(orvane::formats::kDetectionBytes);
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    uint64_t fileSize = got;
    // The size is looked up only when the head filled completely. A shorter read is taken as the
    // whole file, so reading 100 bytes gives a fileSize of 100.
    if (got == head.size() && std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        if (end > 0) {
            fileSize = uint64_t(end);
        }
    }
    std::fclose(f);
    return orvane::formats::detectRecordingFormat(head.data(), got, fileSize);
}
