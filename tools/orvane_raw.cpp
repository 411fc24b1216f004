// orvane-raw: information about raw event files, CSV export and synthetic
// recordings, all through the driver.
//
//   orvane-raw info FILE
//   orvane-raw csv FILE [--from US] [--to US]
//   orvane-raw generate FILE --seconds S --rate EV_PER_S [--format evt3|evt2|evt21] [--seed N]
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "sources/RecordingSummary.h"
#include "synthetic_stream.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: orvane-raw info FILE\n"
                 "       orvane-raw csv FILE [--from US] [--to US]\n"
                 "       orvane-raw generate FILE --seconds S --rate EV_PER_S [--format evt3|evt2|evt21] "
                 "[--seed N]\n");
    return 2;
}

bool parseUnsigned(const char* s, uint64_t& out)
{
    if (!s || !*s) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || *end != '\0' || s[0] == '-') return false;
    out = v;
    return true;
}

bool parsePositive(const char* s, double& out)
{
    if (!s || !*s) return false;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (*end != '\0' || !(v > 0) || v > 1e12) return false;
    out = v;
    return true;
}

std::unique_ptr<orvane::DvsFileReader> openReader(const std::string& path)
{
    auto reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        std::fprintf(stderr, "orvane-raw: %s: not a raw event file (or cannot be read)\n", path.c_str());
        return nullptr;
    }
    reader->loadFile();
    return reader;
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
    if (summary.eventCount != 0 && summary.decoded != summary.eventCount)
        std::printf("note:        %" PRIu64 " events read through slices\n", summary.decoded);
    return 0;
}

// Appends "x,y,p,t\n" to the buffer.
void appendCsv(std::string& out, const orvane::Event2D& e)
{
    char line[64];
    char* p = line + sizeof line;
    auto number = [&](uint64_t v) {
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
    bool hasFrom = false;
    for (int i = 0; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--from" && i + 1 < argc && parseUnsigned(argv[i + 1], from)) {
            hasFrom = true;
            ++i;
        } else if (a == "--to" && i + 1 < argc && parseUnsigned(argv[i + 1], to)) {
            ++i;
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
    if (hasFrom && !reader->seekTime(from)) return 0;  // nothing at or after --from
    std::string out;
    out.reserve(1 << 20);
    // Slices up to and including --to.
    for (;;) {
        const uint64_t pos = reader->getCurrentTimestamp();
        if (pos > to) break;
        const uint64_t left = to - pos;
        const uint64_t step = left >= 1000000 ? 1000000 : left + 1;
        auto slice = reader->readNextSlice(step);
        if (!slice) break;
        for (const auto& e : *slice) {
            appendCsv(out, e);
            if (out.size() >= (1 << 20)) {
                std::fwrite(out.data(), 1, out.size(), stdout);
                out.clear();
            }
        }
        if (step == left + 1) break;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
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
    if (!writer.open(path, encoding, 1280, 720, {{"integrator_name", "orvane-raw generate"}})) {
        std::fprintf(stderr, "orvane-raw: cannot write %s: %s\n", path.c_str(), writer.error().c_str());
        return 1;
    }
    orvane::testing::SyntheticStreamOptions options;
    options.eventsPerSecond = rate;
    options.seed = seed;
    orvane::testing::SyntheticStream stream(options);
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
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string path = argv[2];
    if (command == "info" && argc == 3) return info(path);
    if (command == "csv") return csv(path, argc - 3, argv + 3);
    if (command == "generate") return generate(path, argc - 3, argv + 3);
    return usage();
}
