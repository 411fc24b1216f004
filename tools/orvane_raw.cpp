// orvane-raw: information about event recordings (raw EVT files and the
// formats of formats/), CSV export, rendering to video or PNG files and
// synthetic recordings.
//
//   orvane-raw info FILE
//   orvane-raw csv FILE [--from US] [--to US] [--limit N] [--header]
//   orvane-raw render FILE OUT [--from US] [--to US] [--fps N] [--speed S] [--accumulate US]
//                    [filter options] [--mode MODE] [--colormap MAP]
//   orvane-raw filter-stats FILE [filter options]
//   orvane-raw generate FILE --seconds S --rate EV_PER_S [--format evt3|evt2|evt21] [--seed N]
//   orvane-raw convert IN OUT [--from US] [--to US] [--format raw|aedat4|dat|h5|npy|csv]
//                             [--compression lz4|zstd|none] [filter options]
//   orvane-raw serve SOURCE ... / receive HOST:PORT|--unix PATH OUT ... (networkCommands.h)
//   --stream N with any command reading FILE: the AEDAT 4 event stream of that id
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "filterOptions.h"
#include "filters/FilterChain.h"
#include "formats/EventWriter.h"
#include "formats/openRecording.h"
#include "networkCommands.h"
#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "outputFormatOption.h"
#include "render/FrameWriter.h"
#include "render/drawEvents.h"
#include "render/recordingFrameSize.h"
#include "render/renderRecording.h"
#include "sources/RecordingSummary.h"
#include "synthetic_stream.h"

#ifdef _WIN32
#include <io.h>
// _isatty and _fileno on Windows, the POSIX names elsewhere. The progress lines use them to draw
// only on a terminal.
#define ORVANE_ISATTY _isatty
#define ORVANE_FILENO _fileno
#else
#include <unistd.h>
#define ORVANE_ISATTY isatty
#define ORVANE_FILENO fileno
#endif

namespace {

int usage()
{
    std::fprintf(
        stderr,
        "usage: orvane-raw info FILE\n"
        "       orvane-raw csv FILE [--from US] [--to US] [--limit N] [--header]\n"
        "       orvane-raw render FILE OUT [--from US] [--to US] [--fps N] [--speed S] "
        "[--accumulate US]\n"
        "              [FILTERS] [--mode polarity|on|off|time-surface[:TAU]|count[:log]]\n"
        "              [--colormap polarity|grey|viridis]\n"
        "         (OUT: NAME.mp4, NAME.avi or a folder for numbered PNG files)\n"
        "       orvane-raw filter-stats FILE [FILTERS]\n"
        "         FILTERS: [--roi X,Y,W,H] [--flip-x] [--flip-y] [--hot-pixels auto|MASK.png]\n"
        "                  [--refractory US] [--baf US[,N]]\n"
        "       orvane-raw generate FILE --seconds S --rate EV_PER_S [--format evt3|evt2|evt21] "
        "[--seed N]\n"
        "       orvane-raw convert IN OUT [--from US] [--to US] [--format raw|aedat4|dat|h5|npy|csv] "
        "[--compression lz4|zstd|none]\n"
        "              [FILTERS]\n"
        "         (OUT's extension chooses the format unless --format says)\n"
        "%s"
        "       --stream N with info, csv, render, filter-stats, convert and serve: the AEDAT 4 event "
        "stream of that id\n",
        orvane_raw::kNetworkUsage);
    // 2 is the exit code for usage errors, so callers can simply return usage().
    return 2;
}

bool parseUnsigned(const char* s, uint64_t& out)
{
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    // strtoull accepts a leading '-' and negates the value, so "-1" would become a huge number.
    // The s[0] check refuses it. errno is cleared first so that an out-of-range value (ERANGE) is
    // caught.
    if (errno != 0 || *end != '\0' || s[0] == '-') return false;
    out = v;
    return true;
}

bool parsePositive(const char* s, double& out)
{
    if (!s || !*s) return false;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // Zero, negatives, NaN, values above 1e12 and trailing text all fail.
    if (*end != '\0' || !(v > 0) || v > 1e12) return false;
    out = v;
    return true;
}

// What every command opens its FILE with (--stream N).
orvane::formats::OpenOptions openOptions;

std::unique_ptr<orvane::DvsFileReader> openReader(const std::string& path)
{
    orvane::formats::OpenedRecording opened = orvane::formats::openRecording(path, openOptions);
    if (!opened.reader) {
        // An unrecognised format gets a generic message. A recognised format that fails to open
        // prints the opener's own error.
        if (opened.format == orvane::formats::RecordingFormat::Unknown)
            std::fprintf(stderr, "orvane-raw: %s: not a raw event file (or cannot be read)\n", path.c_str());
        else
            std::fprintf(stderr, "orvane-raw: %s: %s\n", path.c_str(), opened.error.c_str());
        return nullptr;
    }
    return std::move(opened.reader);
}

int info(const std::string& path)
{
    auto reader = openReader(path);
    if (!reader) return 1;
    // The same figures, in the same words, as the viewer's recording
    // information.
    const RecordingSummary summary = RecordingSummary::of(*reader);
    std::printf("file:        %s\n", path.c_str());
    for (const auto& field : summary.fields()) {
        const std::string label = field.first + ":";
        std::printf("%-13s%s\n", label.c_str(), field.second.c_str());
    }
    // The note appears only when the events counted through slices differ from the recording's own
    // count.
    if (summary.eventCount != 0 && summary.decoded != summary.eventCount)
        std::printf("note:        %" PRIu64 " events read through slices\n", summary.decoded);
    return 0;
}

// Appends "x,y,p,t\n" to the buffer.
void appendCsv(std::string& out, const orvane::Event2D& e)
{
    char line[64];
    // The line is built backwards from the end of the buffer: newline, timestamp, polarity, y,
    // then x. x 12, y 7, an ON event at 1500 gives "12,7,1,1500\n". Four numbers of at most 20
    // digits each, plus separators, fit in 64 bytes.
    char* p = line + sizeof line;
    auto number = [&](uint64_t v) {
        // do-while so that the value 0 still writes "0".
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v);
    };
    *--p = '\n';
    number(e.timestamp);
    *--p = ',';
    number(e.polarity ? 1 : 0);
    *--p = ',';
    number(e.y);
    *--p = ',';
    number(e.x);
    out.append(p, size_t(line + sizeof line - p));
}

int csv(const std::string& path, int argc, char** argv)
{
    uint64_t from = 0, to = std::numeric_limits<uint64_t>::max();
    uint64_t limit = std::numeric_limits<uint64_t>::max();
    bool hasFrom = false;
    bool header = false;
    // Each option with a value needs one that parses. Anything else, including a missing value,
    // goes to usage.
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--from" && i + 1 < argc && parseUnsigned(argv[i + 1], from)) {
            hasFrom = true;
            ++i;
        } else if (a == "--to" && i + 1 < argc && parseUnsigned(argv[i + 1], to)) {
            ++i;
        } else if (a == "--limit" && i + 1 < argc && parseUnsigned(argv[i + 1], limit)) {
            ++i;
        } else if (a == "--header") {
            header = true;
        } else {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
    }
    if (to < from) {
        std::fprintf(stderr, "orvane-raw: --to is before --from\n");
        return 2;
    }
    auto reader = openReader(path);
    if (!reader) return 1;
    std::string out;
    out.reserve(1 << 20);
    if (header) out += "x,y,p,t\n";
    uint64_t written = 0;
    // Slices up to and including --to, at most --limit events.
    for (bool more = !hasFrom || reader->seekTime(from); more && written < limit;) {
        const uint64_t pos = reader->getCurrentTimestamp();
        if (pos > to) break;
        const uint64_t left = to - pos;
        // Reads slices of 1000000 µs until --to is less than that away, then one last slice of
        // left + 1 µs ending at --to, and stops at the check below. From 5000000 with --to
        // 5300000: left is 300000 and step is 300001. With the default --to, left is always large,
        // so the loop runs until the reader returns no slice.
        const uint64_t step = left >= 1000000 ? 1000000 : left + 1;
        auto slice = reader->readNextSlice(step);
        if (!slice) break;
        for (const auto& e : *slice) {
            if (written == limit) break;
            ++written;
            appendCsv(out, e);
            // Writes out every 1 MiB, so memory stays bounded on large recordings.
            if (out.size() >= (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        if (step == left + 1) break;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    // A failed flush, such as a closed pipe, gives exit code 1.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Prints "frame N of M" over itself on a terminal, nothing otherwise.
class RenderProgressLine {
public:
    // stderr is checked for a terminal once, when the object is built.
    RenderProgressLine() : terminal(ORVANE_ISATTY(ORVANE_FILENO(stderr)) != 0) {}

    bool operator()(uint64_t done, uint64_t total)
    {
        if (!terminal) return true;
        // total is the plan's frame count, which is nonzero here. A line is printed only when the
        // whole percent changes, plus once at the last frame: with 250 frames, frames 1 and 2 are
        // both 0%, so only frame 1 prints.
        const int percent = int(done * 100 / total);
        if (percent != lastPercent || done == total) {
            lastPercent = percent;
            std::fprintf(stderr, "\rrendering: frame %" PRIu64 " of %" PRIu64 " (%d%%)%s", done, total,
                         percent, done == total ? "\n" : "");
            std::fflush(stderr);
        }
        return true;
    }

private:
    bool terminal;
    int lastPercent = -1;
};

int renderCommand(const std::string& path, int argc, char** argv)
{
    // The first argument must be the output. If it starts with '-', the output is missing.
    if (argc < 1 || argv[0][0] == '-') {
        std::fprintf(stderr, "orvane-raw: render needs an output (NAME.mp4, NAME.avi or a folder)\n");
        return usage();
    }
    const std::string output = argv[0];
    render::RenderSettings settings;
    FilterOptions look(true);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Filter and display options are tried first. For one that took a value, i += taken - 1
        // and the loop's ++i step past both arguments.
        const int taken = parseFilterOption(argc, argv, i, look);
        if (taken < 0) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
        if (taken > 0) {
            i += taken - 1;
            continue;
        }
        // Each remaining option takes a value, which the ++i below skips.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        uint64_t number = 0;
        bool ok = v != nullptr;
        if (a == "--from")
            ok = ok && parseUnsigned(v, settings.fromUs);
        else if (a == "--to")
            ok = ok && parseUnsigned(v, settings.toUs);
        else if (a == "--fps") {
            ok = ok && parseUnsigned(v, number) && number >= 1 && number <= 1000;
            settings.framesPerSecond = uint32_t(number);
        } else if (a == "--speed")
            ok = ok && render::parseSpeed(v, settings.speed);
        else if (a == "--accumulate")
            ok = ok && parseUnsigned(v, settings.accumulationSetting) && settings.accumulationSetting > 0;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
        ++i;
    }
    if (settings.toUs < settings.fromUs) {
        std::fprintf(stderr, "orvane-raw: --to is before --from\n");
        return 2;
    }
    render::OutputKind kind;
    if (!render::outputKindFor(output, kind)) {
        std::fprintf(stderr, "orvane-raw: %s: use NAME.mp4, NAME.avi or a folder name\n", output.c_str());
        return 2;
    }
    auto reader = openReader(path);
    if (!reader) return 1;
    uint64_t start = 0, end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    const render::RenderPlan plan = render::planRender(settings, start, end);
    // An empty recording, or a range that leaves no frames, is refused before any output is
    // opened.
    if (reader->getEventCount() == 0 || plan.frameCount == 0) {
        std::fprintf(stderr, "orvane-raw: %s: no events in the chosen time range\n", path.c_str());
        return 1;
    }
    std::string error;
    // The mask is prepared before the frame writer opens, so a bad mask leaves no output behind.
    if (!prepareHotPixels(look, *reader, error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    auto writer = render::openFrameWriter(output, double(settings.framesPerSecond),
                                          render::recordingFrameSize(*reader), error);
    if (!writer) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    RenderProgressLine progress;
    const render::RenderOutcome outcome = render::renderRecording(
        *reader, plan, start, *writer, std::ref(progress), error, {look.filters, look.display});
    if (outcome != render::RenderOutcome::Finished) {
        std::fprintf(stderr, "orvane-raw: rendering %s failed: %s\n", output.c_str(), error.c_str());
        return 1;
    }
    return 0;
}

// Prints "converting: N%" over itself on a terminal, nothing otherwise.
class ConvertProgressLine {
public:
    ConvertProgressLine() : terminal(ORVANE_ISATTY(ORVANE_FILENO(stderr)) != 0) {}

    void operator()(uint64_t done, uint64_t total, bool finished)
    {
        if (!terminal) return;
        // A zero total shows 100%. done is clamped to total, so overshooting still shows 100%.
        // With first 0 and last 2000000, position 500000 shows 25%.
        const int percent = total == 0 ? 100 : int(std::min<uint64_t>(done, total) * 100 / total);
        if (percent != lastPercent || finished) {
            lastPercent = percent;
            std::fprintf(stderr, "\rconverting: %d%%%s", finished ? 100 : percent, finished ? "\n" : "");
            std::fflush(stderr);
        }
    }

private:
    bool terminal;
    int lastPercent = -1;
};

int convert(const std::string& path, int argc, char** argv)
{
    if (argc < 1 || argv[0][0] == '-') {
        std::fprintf(stderr, "orvane-raw: convert needs an output file\n");
        return usage();
    }
    const std::string output = argv[0];
    uint64_t from = 0, to = std::numeric_limits<uint64_t>::max();
    bool hasFrom = false, hasFormat = false, hasCompression = false;
    orvane::formats::OutputFormat format = orvane::formats::OutputFormat::RawEvt3;
    orvane::formats::WriterOptions options;
    FilterOptions filtering(false);
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Same order as render: filter options first, then convert's own options, each of which
        // takes a value.
        const int taken = parseFilterOption(argc, argv, i, filtering);
        if (taken < 0) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
        if (taken > 0) {
            i += taken - 1;
            continue;
        }
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--from") {
            ok = ok && parseUnsigned(v, from);
            hasFrom = true;
        } else if (a == "--to") {
            ok = ok && parseUnsigned(v, to);
        } else if (a == "--format") {
            ok = ok && orvane_raw::outputFormatNamed(v, format);
            hasFormat = true;
        } else if (a == "--compression") {
            ok = ok && orvane_raw::compressionNamed(v, options.compression);
            hasCompression = true;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
        ++i;
    }
    if (to < from) {
        std::fprintf(stderr, "orvane-raw: --to is before --from\n");
        return 2;
    }
    if (!orvane_raw::settleOutputFormat(output, hasFormat, hasCompression, format)) return 2;
    auto reader = openReader(path);
    if (!reader) return 1;
    // The recording's geometry where it has one, else the sensor's.
    options.width = reader->getWidth() != 0 ? reader->getWidth() : uint16_t(render::kFrameWidth);
    options.height = reader->getHeight() != 0 ? reader->getHeight() : uint16_t(render::kFrameHeight);
    uint64_t start = 0, end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    std::string error;
    if (!prepareHotPixels(filtering, *reader, error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    // The filters at the size of the recording's frames, as render and
    // filter-stats take them; their pixels' times run on from slice to slice.
    const cv::Size frameSize = render::recordingFrameSize(*reader);
    filters::FilterChain chain(frameSize.width, frameSize.height);
    chain.setSettings(filtering.filters);

    auto writer = orvane::formats::createEventWriter(format);
    if (!writer || !writer->open(output, options)) {
        std::fprintf(stderr, "orvane-raw: cannot write %s: %s\n", output.c_str(),
                     writer ? writer->error().c_str() : "no writer for the format");
        return 1;
    }
    // Slices of one second from --from up to and including --to. The file
    // takes its name only once it is complete (EventWriter).
    ConvertProgressLine progress;
    // first and last clamp the range to the recording. They set only the progress total; the
    // reading itself uses from and to.
    const uint64_t first = std::max(from, start);
    const uint64_t last = std::min(to, end);
    uint64_t written = 0;
    std::vector<orvane::Event2D> run;
    // When the recording is empty or the range lies outside it, nothing is read, but the output is
    // still closed as an empty recording.
    const bool any = reader->getEventCount() != 0 && first <= last;
    // Learning the hot pixels read the first second: back to the start.
    const bool seek = hasFrom || !filtering.hotPixelSource.empty();
    // Seeks to --from when one was given. Otherwise it seeks back to start when a mask is named. A
    // failed seek writes no events.
    for (bool more = any && (!seek || reader->seekTime(hasFrom ? from : start)); more;) {
        const uint64_t pos = reader->getCurrentTimestamp();
        if (pos > to) break;
        auto slice = reader->readNextSlice(1000000);
        if (!slice) break;
        run.clear();
        // Whole-second slices can start before --from or end after --to, so events outside the
        // range are dropped one at a time.
        for (const auto& e : *slice)
            if (e.timestamp >= from && e.timestamp <= to) run.push_back(e);
        // The chain runs on the events already cut to the range, and it changes `run` in place. It
        // runs only when some filter is on.
        if (chain.anyOn()) chain.apply(run);
        if (!run.empty() && !writer->write(run)) {
            std::fprintf(stderr, "\norvane-raw: writing %s failed: %s\n", output.c_str(),
                         writer->error().c_str());
            return 1;
        }
        written += run.size();
        // Progress is the reader's position past `first`, and 0 while the position is before it.
        progress(reader->getCurrentTimestamp() - std::min(reader->getCurrentTimestamp(), first), last - first,
                 false);
    }
    if (!writer->close()) {
        std::fprintf(stderr, "\norvane-raw: writing %s failed: %s\n", output.c_str(),
                     writer->error().c_str());
        return 1;
    }
    // The final 100% line is printed only after a successful close.
    progress(1, 1, true);
    std::fprintf(stderr, "orvane-raw: %" PRIu64 " events written to %s (%s)\n", written, output.c_str(),
                 orvane::formats::outputFormatName(format));
    return 0;
}

// Events in, events passed by each stage of the filter chain over the whole
// recording, and the hot pixels.
int filterStats(const std::string& path, int argc, char** argv)
{
    FilterOptions options(false);
    for (int i = 0; i < argc; ++i) {
        const int taken = parseFilterOption(argc, argv, i, options);
        // Every argument must be a filter option. Unlike render and convert, an unknown argument
        // (taken 0) is an error here too.
        if (taken <= 0) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", argv[i]);
            return usage();
        }
        i += taken - 1;
    }
    auto reader = openReader(path);
    if (!reader) return 1;
    std::string error;
    if (!prepareHotPixels(options, *reader, error)) {
        std::fprintf(stderr, "orvane-raw: %s\n", error.c_str());
        return 1;
    }
    // The filters at the size of the recording's frames, as render draws them.
    const cv::Size size = render::recordingFrameSize(*reader);
    filters::FilterChain chain(size.width, size.height);
    chain.setSettings(options.filters);
    uint64_t start = 0;
    reader->getStartTimestamp(start);
    std::vector<orvane::Event2D> events;
    // Reads from the start to the end in slices of 100000 µs. Each slice is copied into `events`
    // because apply changes its input. If the seek fails, the counts stay as the chain began.
    if (reader->seekTime(start)) {
        while (auto slice = reader->readNextSlice(100000)) {
            events.assign(slice->begin(), slice->end());
            chain.apply(events);
        }
    }
    const filters::ChainCounts& c = chain.counts();
    const filters::FilterSettings& f = options.filters;
    const auto line = [](const char* stage, bool on, uint64_t n) {
        std::printf("%-22s %" PRIu64 "%s\n", stage, n, on ? "" : " (off)");
    };
    std::printf("%-22s %" PRIu64 "\n", "events in", c.in);
    line("region of interest", f.regionOn, c.afterRegion);
    line("flips", f.flipX || f.flipY, c.afterFlip);
    line("hot pixels", f.hotPixelsOn, c.afterHotPixels);
    line("refractory", f.refractoryOn, c.afterRefractory);
    line("background activity", f.activityOn, c.afterActivity);
    // The mask is listed only when the hot-pixel filter is on and a mask exists. Its pixels are
    // printed row by row.
    const filters::HotPixelMask* mask = f.hotPixelsOn && f.hotPixels ? f.hotPixels.get() : nullptr;
    std::printf("%-22s %" PRIu64 "\n", "hot pixel count", mask ? mask->hotCount() : 0);
    if (mask) {
        for (int y = 0; y < mask->height(); ++y)
            for (int x = 0; x < mask->width(); ++x)
                if (mask->isHot(x, y)) std::printf("hot pixel %d,%d\n", x, y);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int generate(const std::string& path, int argc, char** argv)
{
    double seconds = 0, rate = 0;
    uint64_t seed = 1;
    orvane::RawEncoding encoding = orvane::RawEncoding::Evt3;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = v != nullptr;
        if (a == "--seconds")
            ok = ok && parsePositive(v, seconds);
        else if (a == "--rate")
            ok = ok && parsePositive(v, rate);
        else if (a == "--seed")
            ok = ok && parseUnsigned(v, seed);
        else if (a == "--format") {
            const std::string f = v ? v : "";
            if (f == "evt3")
                encoding = orvane::RawEncoding::Evt3;
            else if (f == "evt2")
                encoding = orvane::RawEncoding::Evt2;
            else if (f == "evt21")
                encoding = orvane::RawEncoding::Evt21;
            else
                ok = false;
        } else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "orvane-raw: bad argument \"%s\"\n", a.c_str());
            return usage();
        }
        ++i;
    }
    if (seconds <= 0 || rate <= 0) {
        std::fprintf(stderr, "orvane-raw: generate needs --seconds and --rate\n");
        return usage();
    }
    orvane::RawFileWriter writer;
    // Generated files always have a 1280x720 geometry and an integrator_name entry.
    if (!writer.open(path, encoding, 1280, 720, {{"integrator_name", "orvane-raw generate"}})) {
        std::fprintf(stderr, "orvane-raw: cannot write %s: %s\n", path.c_str(), writer.error().c_str());
        return 1;
    }
    orvane::testing::SyntheticStreamOptions options;
    options.eventsPerSecond = rate;
    options.seed = seed;
    orvane::testing::SyntheticStream stream(options);
    // total is in microseconds and is produced in steps of at most 10000. For example, --seconds
    // 0.025 gives steps of 10000, 10000 and 5000. close reports any write failure.
    const uint64_t total = uint64_t(seconds * 1e6);
    std::vector<orvane::Event2D> run;
    for (uint64_t done = 0; done < total;) {
        const uint64_t step = std::min<uint64_t>(10000, total - done);
        run.clear();
        stream.next(step, run);
        writer.write(run);
        done += step;
    }
    if (!writer.close()) {
        std::fprintf(stderr, "orvane-raw: writing %s failed: %s\n", path.c_str(), writer.error().c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // --stream N (an AEDAT 4 event stream by id) goes with any command.
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stream") != 0) continue;
        uint64_t stream = 0;
        // The id is capped at 0x7fffffff so it fits in int.
        if (i + 1 >= argc || !parseUnsigned(argv[i + 1], stream) || stream > 0x7fffffff) {
            std::fprintf(stderr, "orvane-raw: --stream needs a stream id\n");
            return usage();
        }
        openOptions.aedat4Stream = int(stream);
        // Shifts the later arguments down by two. Because j + 2 may equal argc, the null after the
        // last argument moves down as well.
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        break;
    }
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    // info takes no further arguments. With extras, it falls through to usage.
    if (command == "info" && argc == 3) return info(path);
    if (command == "csv") return csv(path, argc - 3, argv + 3);
    if (command == "render") return renderCommand(path, argc - 3, argv + 3);
    if (command == "generate") return generate(path, argc - 3, argv + 3);
    if (command == "convert") return convert(path, argc - 3, argv + 3);
    // serve gets openReader, so a served recording honours --stream too.
    if (command == "serve") return orvane_raw::serveCommand(path, argc - 3, argv + 3, openReader);
    // For receive, argv[2] is HOST:PORT or --unix rather than a file.
    if (command == "receive") return orvane_raw::receiveCommand(path, argc - 3, argv + 3);
    if (command == "filter-stats") return filterStats(path, argc - 3, argv + 3);
    return usage();
}
