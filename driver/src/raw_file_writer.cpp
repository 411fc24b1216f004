// RawFileWriter and the whole-file helpers of orvane/raw_writer.h.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "orvane/raw_writer.h"
#include "raw_encoders.h"

namespace orvane {
namespace {

// Amount of buffered encoded bytes at which write() hands them to fwrite; 1 << 20 is 1 MiB.
constexpr size_t kFlushBytes = size_t(1) << 20;

// Every encoding other than Evt3 and Evt2, Evt21Legacy included, falls to "2.1".
const char* evtVersion(RawEncoding e)
{
    switch (e) {
        case RawEncoding::Evt3:
            return "3.0";
        case RawEncoding::Evt2:
            return "2.0";
        default:
            return "2.1";
    }
}

// Format name, an endianness option only for Evt21Legacy, then height and width; Evt21Legacy at
// 1280x720 gives "EVT21;endianness=legacy;height=720;width=1280".
std::string formatOption(RawEncoding e, uint16_t width, uint16_t height)
{
    std::string s;
    switch (e) {
        case RawEncoding::Evt3:
            s = "EVT3";
            break;
        case RawEncoding::Evt2:
            s = "EVT2";
            break;
        default:
            s = "EVT21";
            break;
    }
    if (e == RawEncoding::Evt21Legacy) s += ";endianness=legacy";
    s += ";height=" + std::to_string(height) + ";width=" + std::to_string(width);
    return s;
}

// The reentrant localtime of each platform fills a local tm rather than a shared static one; the
// 19 characters of the result fit buf.
std::string localDate()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

// Every line starts with "% " and the block ends with "% end", which is where parseRawHeader
// stops; the geometry line repeats the size already in the format line.
std::string makeRawHeader(RawEncoding encoding, uint16_t width, uint16_t height,
                          const std::vector<std::pair<std::string, std::string>>& extraHeader)
{
    std::string h;
    h += "% date " + localDate() + "\n";
    h += std::string("% evt ") + evtVersion(encoding) + "\n";
    h += "% format " + formatOption(encoding, width, height) + "\n";
    h += "% geometry " + std::to_string(width) + "x" + std::to_string(height) + "\n";
    for (const auto& kv : extraHeader) {
        std::string line = "% " + kv.first + " " + kv.second;
        // Line breaks in a key or value become spaces, so each pair stays one header line and
        // cannot end the header early.
        for (char& c : line)
            if (c == '\n' || c == '\r') c = ' ';
        h += line + "\n";
    }
    h += "% end\n";
    return h;
}

// A fresh encoder per call, so no encoder state carries over between calls.
std::string encodeRawEvents(const std::vector<Event2D>& events, RawEncoding encoding)
{
    std::string out;
    auto encoder = detail::makeEncoder(encoding);
    encoder->encode(events.data(), events.data() + events.size(), out);
    return out;
}

// file is null while closed; buffer holds bytes not yet written; failed and error keep only the
// first failure.
struct RawFileWriter::Impl {
    std::FILE* file = nullptr;
    std::unique_ptr<detail::RawEncoder> encoder;
    std::string buffer;
    std::string error;
    bool failed = false;

    // The buffer is emptied even after a short fwrite, so those bytes are dropped, not retried;
    // the message comes from errno of that first failure.
    void flush()
    {
        if (!file || buffer.empty()) return;
        if (std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size() && !failed) {
            failed = true;
            error = std::string("write failed: ") + std::strerror(errno);
        }
        buffer.clear();
    }
};

RawFileWriter::RawFileWriter() : impl(std::make_unique<Impl>()) {}

RawFileWriter::~RawFileWriter()
{
    close();
}

bool RawFileWriter::open(const std::string& path, RawEncoding encoding, uint16_t width, uint16_t height,
                         const std::vector<std::pair<std::string, std::string>>& extraHeader)
{
    // A file still open is flushed and closed first, its result discarded, and the error state is
    // reset for the new file.
    close();
    impl->error.clear();
    impl->failed = false;
    impl->file = std::fopen(path.c_str(), "wb");
    if (!impl->file) {
        impl->error = std::strerror(errno);
        return false;
    }
    impl->encoder = detail::makeEncoder(encoding);
    // The header goes through the same buffer and is flushed at once, so a failed header write
    // shows in open's result; reserving the threshold plus 4096 bytes lets the buffer fill without
    // regrowing.
    impl->buffer = makeRawHeader(encoding, width, height, extraHeader);
    impl->buffer.reserve(kFlushBytes + 4096);
    impl->flush();
    return !impl->failed;
}

bool RawFileWriter::isOpen() const
{
    return impl->file != nullptr;
}

void RawFileWriter::write(const Event2D* first, const Event2D* last)
{
    // Ignored while no file is open; encoded bytes accumulate and reach the file only once
    // kFlushBytes is passed, or at close.
    if (!impl->file || first == last) return;
    impl->encoder->encode(first, last, impl->buffer);
    if (impl->buffer.size() >= kFlushBytes) impl->flush();
}

bool RawFileWriter::close()
{
    // Returns false when nothing is open, the same as a failure.
    if (!impl->file) return false;
    impl->flush();
    if (std::fclose(impl->file) != 0 && !impl->failed) {
        impl->failed = true;
        impl->error = std::string("close failed: ") + std::strerror(errno);
    }
    impl->file = nullptr;
    // Even with every byte written, close reports false when the encoder altered events, with
    // their count as the error; the encoder is kept so the counters stay readable after close.
    if (!impl->failed && impl->encoder && impl->encoder->eventsAltered != 0) {
        impl->error = std::to_string(impl->encoder->eventsAltered) + " events could not be written exactly";
        return false;
    }
    return !impl->failed;
}

std::string RawFileWriter::error() const
{
    return impl->error;
}

uint64_t RawFileWriter::eventsWritten() const
{
    return impl->encoder ? impl->encoder->eventsWritten : 0;
}

uint64_t RawFileWriter::eventsAltered() const
{
    return impl->encoder ? impl->encoder->eventsAltered : 0;
}

// This overload always writes EVT3.
bool writeRawFile(const std::string& path, const std::vector<Event2D>& events, uint16_t width,
                  uint16_t height)
{
    return writeRawFile(path, events, RawEncoding::Evt3, width, height);
}

bool writeRawFile(const std::string& path, const std::vector<Event2D>& events, RawEncoding encoding,
                  uint16_t width, uint16_t height)
{
    RawFileWriter writer;
    if (!writer.open(path, encoding, width, height)) return false;
    writer.write(events);
    return writer.close();
}

}  // namespace orvane
