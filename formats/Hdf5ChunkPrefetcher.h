// Reads the chunks of an HDF5 reader's columns ahead of it, in the order a
// reader walking the events forward needs them (by first element, then
// column), and decodes them (hdf5DeflateChunk.h) on threads of their own.
// The raw chunk bytes are read on the thread that asks for chunks, through
// a function the reader gives (the HDF5 library is called from that thread
// only); the threads only inflate and convert. A chunk that cannot be
// decoded here (a filter skipped for it, a chunk not written, a corrupt
// stream) comes out not decoded, for the reader to read through the library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/hdf5DeflateChunk.h"

namespace orvane::formats {

class Hdf5ChunkPrefetcher {
public:
    struct Column {
        Hdf5ChunkFormat format;
        Hdf5Field field = Hdf5Field::Time;
    };
    // One chunk, in elements [first, first + elements) of its column.
    struct Chunk {
        size_t column = 0;
        uint64_t first = 0;
        size_t elements = 0;
        bool decoded = false;         // values hold the elements, converted
        std::vector<uint8_t> values;  // hdf5FieldSize() bytes per element when decoded (maybe more room)
        std::string error;            // why it was not decoded here
    };
    // Reads the stored bytes of chunk `index` of a column into the first
    // `size` bytes of raw (grown as needed); false when the chunk is not one
    // to decode here (the reader reads it itself).
    using RawReader =
        std::function<bool(size_t column, uint64_t index, std::vector<uint8_t>& raw, size_t& size)>;

    // count: the elements of every column read. workers: decoding threads;
    // none decodes each chunk on the thread that asks for it (in a child
    // process forked from a threaded one, which should start no thread).
    Hdf5ChunkPrefetcher(std::vector<Column> columns, uint64_t count, int64_t timeOffset, RawReader readRaw,
                        unsigned workers);
    ~Hdf5ChunkPrefetcher();
    Hdf5ChunkPrefetcher(const Hdf5ChunkPrefetcher&) = delete;
    Hdf5ChunkPrefetcher& operator=(const Hdf5ChunkPrefetcher&) = delete;

    // The chunks holding `element` in every column come next; what was read
    // ahead is dropped.
    void restart(uint64_t element);
    // The next chunk (waits for it); one with no elements once every chunk
    // up to the count was handed out.
    Chunk next();
    // Gives a chunk's buffer back for reuse.
    void recycle(std::vector<uint8_t>&& buffer);

private:
    struct Job {
        uint64_t sequence = 0;
        Chunk chunk;
        std::vector<uint8_t> raw;
        size_t rawSize = 0;
        bool readable = false;  // raw's first rawSize bytes are the stored ones
    };
    // The column whose next chunk starts first (ties: the lower column); false after the last chunk.
    bool nextJob(size_t& column, uint64_t& index) const;
    std::vector<uint8_t> takeBuffer();
    void run();

    // The next chunk decoded on this thread (no workers).
    Chunk decodeHere();

    const std::vector<Column> columns;
    const uint64_t count;
    const int64_t timeOffset;
    const RawReader readRaw;
    const size_t ahead;
    const unsigned workerCount;

    std::vector<uint64_t> nextChunk;  // per column, the chunk not yet read ahead (taking thread only)
    uint64_t submitted = 0;           // jobs read ahead since the last restart
    uint64_t taken = 0;               // jobs handed out since the last restart

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> pending;        // read, waiting for a worker
    std::map<uint64_t, Job> ready;  // decoded, by sequence
    std::vector<std::vector<uint8_t>> spare;
    uint64_t generation = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
    Hdf5DeflateChunk decoder;  // with no workers
    std::vector<uint8_t> raw;  // with no workers
};

}  // namespace orvane::formats
