// What the format fuzzers do with one input file: open it with one format's
// reader (or through openRecording) and go over it with slices, seeks and
// readNextEvents, checking the reader's promises. The robustness test runs
// the same steps on the seeds and on mutations of them. A broken promise
// aborts.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

#include "formats/Hdf5Reader.h"
#include "formats/IndexedEventReader.h"
#include "formats/openRecording.h"
#include "orvane/driver.h"

namespace orvane_fuzz {

// A promise the reader broke: says which, and stops.
[[noreturn]] inline void broken(const char* what)
{
    std::fprintf(stderr, "reader promise broken: %s\n", what);
    std::abort();
}

// Slices over the whole recording, then seeks each followed by a slice and a few events.
inline void exerciseRecording(orvane::DvsFileReader& reader)
{
    uint64_t first = 0, last = 0;
    reader.getStartTimestamp(first);
    reader.getEndTimestamp(last);
    (void)reader.getWidth();
    (void)reader.getHeight();
    const uint64_t count = reader.getEventCount();
    const uint16_t width = reader.getWidth(), height = reader.getHeight();
    if (first > last) broken("first time after last");

    const uint64_t span = last - first;
    uint64_t step = 33333;
    while (span / step > 200) step *= 4;
    uint64_t seen = 0;
    for (int i = 0; i < 400; ++i) {
        const uint64_t from = reader.getCurrentTimestamp();
        auto slice = reader.readNextSlice(step);
        if (!slice) {
            // Every event in exactly one slice, unless the reader found a
            // packet that does not hold what its index said, or leaves out
            // events outside the geometry only as it meets them.
            const auto header = reader.getFormat().header;
            const auto clipped = header.find("clipped events");
            const bool countedLate =
                clipped != header.end() && clipped->second.find("so far") != std::string::npos;
            if (seen != count && !header.count("corrupt packets") && !countedLate)
                broken("slices miss events");
            break;
        }
        for (const orvane::Event2D& e : *slice)
            if (width && height && (e.x >= width || e.y >= height)) broken("event outside the geometry");
        seen += slice->size();
        if (reader.getCurrentTimestamp() != from + step) broken("slice did not move the position");
    }

    const uint64_t targets[] = {0,        first,        last,         first + span / 3, first + span / 2,
                                last + 1, ~uint64_t(0), first - 33333};
    for (uint64_t t : targets) {
        const bool ok = reader.seekTime(t);
        if (ok != (count > 0 && t <= last)) broken("seek refused or accepted wrongly");
        auto slice = reader.readNextSlice(33333);
        if (ok && !slice) broken("no slice after an accepted seek");
        auto some = reader.readNextEvents(7);
        if (some && some->size() > 7) broken("more events than asked for");
    }
    (void)reader.getFormat();
}

// An HDF5 file the checking child refused with the reader's own message
// was read there without a fault: read in-process, it is refused the same
// way (and the fuzzer sees the paths the child took, whose coverage stays
// in the child).
inline void compareHdf5InProcess(const std::string& path, const std::string& childError)
{
    using orvane::formats::Hdf5Reader;
    if (childError == Hdf5Reader::kLibraryFailed || childError.rfind("cannot check", 0) == 0) return;
    Hdf5Reader inProcess(path, Hdf5Reader::Isolation::InProcess);
    if (inProcess.open() || inProcess.error() != childError)
        broken("HDF5 file refused differently in-process");
}

// One format's reader over the file; an input it refuses must say why.
template <class Reader>
void exerciseFormatReader(const std::string& path)
{
    Reader reader(path);
    if (!reader.open()) {
        if (reader.error().empty()) broken("refused without a message");
        if constexpr (std::is_same_v<Reader, orvane::formats::Hdf5Reader>)
            compareHdf5InProcess(path, reader.error());
        return;
    }
    exerciseRecording(reader);
}

// The factory over the file.
inline void exerciseOpenRecording(const std::string& path)
{
    auto opened = orvane::formats::openRecording(path);
    if (!opened.reader) {
        if (opened.error.empty()) broken("refused without a message");
        const std::string prefix = "HDF5: ";
        if (opened.format == orvane::formats::RecordingFormat::Hdf5 && opened.error.rfind(prefix, 0) == 0)
            compareHdf5InProcess(path, opened.error.substr(prefix.size()));
        return;
    }
    exerciseRecording(*opened.reader);
}

// The fuzzer's bytes as a file of its own (in memory-backed /dev/shm where there is one).
inline std::string inputFile(const uint8_t* data, size_t size, const char* suffix)
{
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/orvane-formats-fuzz-" + std::to_string(getpid()) + suffix;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return {};
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace orvane_fuzz
