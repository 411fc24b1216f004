// Reader of HDF5 event files, through the HDF5 C library. Layouts, probed in
// this order:
//   /CD/events           compound records with fields x, y, p, t (us)
//   /events/{x,y,t,p}    one 1-D dataset per field ("ts", "polarity" too),
//                        with /t_offset added to t and /ms_to_idx for seeks
//   /events/{xs,ys,ts,ps} the same with times in seconds when they are floats
//   /events              an N x 4 matrix of t, x, y, p
//   /davis/left/events   an N x 4 matrix of x, y, t (seconds), p
// Element types come from the file. A dataset whose filter is not available
// (a plugin that is not installed) is refused with the filter's name and id.
// Deflated integer columns are inflated here rather than by the library, on
// threads of the reader's own (Hdf5ChunkPrefetcher.h); every other dataset,
// and any chunk that cannot be inflated here, is read by the library.
//
// The HDF5 library is not hardened against hostile files (some crash it), so
// by default a file is first read in a child process (runInChildProcess.h):
// the child makes the calls the load makes (the file, its layout, datasets,
// attributes, filters and every event) and hands back what the pass over the
// events found; only a file the child read to its end is opened here, and its
// structure read again. A file that ended the child is refused with a clear
// message, and so is one the child is still reading after a time limit (30 s
// and 1 s per 10 MB of file: the library loops for ever on it), the child
// killed. Windows has no fork(): files are read in-process there.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/IndexedEventReader.h"

namespace orvane::formats {

class Hdf5Reader final : public IndexedEventReader {
public:
    // Where the file is read first.
    enum class Isolation {
        ChildProcess,  // a child process reads it all before this one trusts it
        InProcess,     // read here only (files this program wrote, comparisons)
    };

    explicit Hdf5Reader(std::string path, Isolation isolation = Isolation::ChildProcess);

    // error() of a file that ended the checking child.
    static constexpr const char* kLibraryFailed =
        "the HDF5 library could not read this file (it is damaged or not a recording)";
    ~Hdf5Reader() override;

    // How long the checking child may read a file of that many bytes.
    static std::chrono::milliseconds childTimeLimit(uint64_t fileBytes);

    // For tests only: work the checking child does before reading, and its
    // time limit instead of childTimeLimit()'s (none: zero). Apply to the
    // loads that follow; nothing by default.
    static void setChildHookForTests(std::function<void()> hook, std::chrono::milliseconds limit);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;
    uint64_t lowerBound(uint64_t t) override;
    uint64_t timeAt(uint64_t index) override;
    size_t batchRecords() const override { return 65536; }

private:
    struct Layout;
    struct Scan;
    // The file, its layout and what load() needs besides the events; fills info.
    bool openLayout(std::string& error);
    // One pass over the events.
    bool scanEvents(Scan& scan, std::string& error);
    // decode() through the library, and from the chunks the reader inflates itself.
    size_t decodeByLibrary(uint64_t& index, size_t n, Event2D* out);
    size_t decodeChunks(uint64_t& index, size_t n, Event2D* out);
    // What the pass found, into info.
    void takeScan(const Scan& scan);
    // openLayout and scanEvents in a child process: the outcome to hand back.
    std::string loadInChild();

    std::string path;
    Isolation isolation;
    bool inChild = false;  // loading in the checking child: no threads started there
    std::unique_ptr<Layout> layout;
    std::vector<uint64_t> msToIdx;  // first event at or after each millisecond (relative times)
};

}  // namespace orvane::formats
