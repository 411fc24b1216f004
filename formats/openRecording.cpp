/*
 * Opens a recording: it reads up to kDetectionBytes from the start of the file, detects the format
 * from those bytes and the file size, and builds the matching reader. Raw EVT files use the
 * driver's reader, which is loaded and then wrapped by withTimeOffset. The other supported formats
 * get their own reader, and loaded calls its open() and puts the format's name in front of any
 * failure. Formats that are recognised but not supported, unknown files and empty files return
 * only an error, with format still set.
 */
#include "formats/openRecording.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/Aedat2Reader.h"
#include "formats/Aedat3Reader.h"
#include "formats/Aedat4Reader.h"
#include "formats/CsvReader.h"
#include "formats/DatReader.h"
#include "formats/Hdf5Reader.h"
#include "formats/NpyReader.h"
#include "formats/TimeOffsetReader.h"

namespace orvane::formats {
namespace {

OpenedRecording loaded(std::unique_ptr<IndexedEventReader> reader, RecordingFormat format)
{
    OpenedRecording r;
    r.format = format;
    // On failure the reader is destroyed and the result holds no reader, only the error.
    if (!reader->open()) {
        r.error = std::string(recordingFormatName(format)) + ": " + reader->error();
        return r;
    }
    r.reader = std::move(reader);
    return r;
}

}  // namespace

OpenedRecording openRecording(const std::string& path, const OpenOptions& options)
{
    OpenedRecording result;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        result.error = "cannot open " + path + ": " + std::strerror(errno);
        return result;
    }
    std::vector<uint8_t> head(kDetectionBytes);
    const size_t got = std::fread(head.data(), 1, head.size(), f);
    // A short read means the whole file was read, so its size is the byte count. A full head gets
    // its size from ftell, and the count is kept when the seek fails or ftell gives no positive
    // value.
    uint64_t fileSize = got;
    if (got == head.size() && std::fseek(f, 0, SEEK_END) == 0) {
        const long end = std::ftell(f);
        if (end > 0) fileSize = uint64_t(end);
    }
    // The file is closed before any reader opens the path on its own.
    std::fclose(f);
    result.format = detectRecordingFormat(head.data(), got, fileSize);
    switch (result.format) {
        case RecordingFormat::RawEvt:
            result.reader = DvsFileReader::createFileReader(path);
            if (!result.reader)
                result.error =
                    "the file starts with \"% \" header lines but names no raw encoding this "
                    "viewer reads (EVT 2.0, 2.1 or 3.0) and is not a DAT file";
            else {
                // The reader is loaded before withTimeOffset looks up "time_offset_us" in its
                // format header.
                result.reader->loadFile();
                result.reader = withTimeOffset(std::move(result.reader));
            }
            return result;
        case RecordingFormat::Dat:
            return loaded(std::make_unique<DatReader>(path), result.format);
        case RecordingFormat::Npy:
            return loaded(std::make_unique<NpyReader>(path), result.format);
        case RecordingFormat::Csv:
            return loaded(std::make_unique<CsvReader>(path), result.format);
        case RecordingFormat::Aedat4:
            return loaded(std::make_unique<Aedat4Reader>(path, options.aedat4Stream), result.format);
        case RecordingFormat::Hdf5:
            return loaded(std::make_unique<Hdf5Reader>(path), result.format);
        case RecordingFormat::Aedat3:
            return loaded(std::make_unique<Aedat3Reader>(path), result.format);
        case RecordingFormat::Aedat2:
            return loaded(std::make_unique<Aedat2Reader>(path), result.format);
        case RecordingFormat::Npz:
        case RecordingFormat::EventStream:
            result.error = std::string(recordingFormatName(result.format)) +
                           " files are recognised but not supported yet";
            return result;
        case RecordingFormat::Unknown:
            break;
    }
    // A read that returned no bytes is reported as an empty file.
    result.error = got == 0 ? "the file is empty"
                            : "the file is not a recording format this viewer reads (raw EVT, DAT, AEDAT 4, "
                              "AEDAT 3, AEDAT 2, HDF5, NumPy .npy or CSV text)";
    return result;
}

}  // namespace orvane::formats
