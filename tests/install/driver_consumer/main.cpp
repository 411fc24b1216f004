// Reads a recording through the installed driver and writes and reads back
// one of its own.
//   driver_consumer RECORDING EXPECTED_COUNT SCRATCH_FILE
#include <orvane/driver.h>
#include <orvane/raw_writer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Every event of the file, in file order.
std::vector<orvane::Event2D> readAll(const std::string& path, uint64_t& announced)
{
    std::vector<orvane::Event2D> all;
    // A null reader means the file could not be opened; the program ends at once with status 1.
    std::unique_ptr<orvane::DvsFileReader> reader = orvane::DvsFileReader::createFileReader(path);
    if (!reader) {
        std::printf("cannot open %s\n", path.c_str());
        std::exit(1);
    }
    reader->loadFile();
    // The reader's own count, kept apart so main can check it against the number of events
    // actually delivered.
    announced = reader->getEventCount();
    // Batches of up to 4096 events until the reader returns nothing or an empty batch.
    while (auto some = reader->readNextEvents(4096)) {
        if (some->empty()) break;
        all.insert(all.end(), some->begin(), some->end());
    }
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::printf("usage: driver_consumer RECORDING EXPECTED_COUNT SCRATCH_FILE\n");
        return 2;
    }
    // strtoull yields 0 for text that is not a number, so a bad count only matches an empty
    // recording.
    const uint64_t expected = std::strtoull(argv[2], nullptr, 10);
    uint64_t announced = 0;
    const std::vector<orvane::Event2D> recording = readAll(argv[1], announced);
    if (announced != expected || recording.size() != expected) {
        std::printf("recording: %llu events announced, %zu read, %llu expected\n",
                    static_cast<unsigned long long>(announced), recording.size(),
                    static_cast<unsigned long long>(expected));
        return 1;
    }

    // Both polarities, coordinates up to 1279 x 719 and rising timestamps.
    const std::vector<orvane::Event2D> mine = {{0, 0, 1, 10}, {1279, 719, 0, 20}, {640, 360, 1, 70000}};
    if (!orvane::writeRawFile(argv[3], mine)) {
        std::printf("cannot write %s\n", argv[3]);
        return 1;
    }
    // announced is overwritten here and not checked for the scratch file.
    const std::vector<orvane::Event2D> back = readAll(argv[3], announced);
    bool same = back.size() == mine.size();
    // Polarity is compared only as zero or nonzero, so a writer may store it as any nonzero value.
    for (size_t i = 0; same && i < mine.size(); ++i)
        same = back[i].x == mine[i].x && back[i].y == mine[i].y &&
               (back[i].polarity != 0) == (mine[i].polarity != 0) && back[i].timestamp == mine[i].timestamp;
    if (!same) {
        std::printf("written events did not read back\n");
        return 1;
    }
    std::printf("driver consumer: %zu events read, %zu written and read back\n", recording.size(),
                back.size());
    return 0;
}
