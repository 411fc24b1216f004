// Readers on several threads at once, as the viewer has them (playback and
// the timeline pass each with a reader of the same recording): every reader
// gets every event. HDF5 readers share one library without thread safety,
// which formats/ serialises. Also in the ThreadSanitizer configuration.
#include <gtest/gtest.h>

#include <thread>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

TEST(ReadersOnThreads, EachReadsEveryEvent)
{
    ScratchDir dir;
    const auto events = makeEvents(60000);
    const std::string h5 = dir.path("r.h5");
    const std::string aedat4 = dir.path("r.aedat4");
    writeAs(h5, OutputFormat::Hdf5, events);
    writeAs(aedat4, OutputFormat::Aedat4, events);
    const std::string paths[] = {h5, h5, h5, aedat4, aedat4};
    std::vector<std::vector<Event2D>> read(std::size(paths));
    std::vector<std::string> errors(std::size(paths));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::size(paths); ++i) {
        threads.emplace_back([&, i] {
            auto opened = openRecording(paths[i]);
            if (!opened.reader) {
                errors[i] = opened.error;
                return;
            }
            // Slices, a seek back, and the rest again.
            read[i] = readAllSlices(*opened.reader, 1000 + 997 * i);
            opened.reader->seekTime(events[events.size() / 2].timestamp);
            readAll(*opened.reader);
        });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < std::size(paths); ++i) {
        EXPECT_TRUE(errors[i].empty()) << errors[i];
        EXPECT_EQ(read[i], events) << paths[i] << ", thread " << i;
    }
}

}  // namespace
