// HDF5 files that crash the HDF5 library itself (tests/formats/hdf5_regressions/,
// found by hdf5_reader_fuzzer: a division by zero while a chunked dataset is
// set up, reads out of bounds while attributes are looked up). Each
// is read in a child process first and refused with a clear message (through
// openRecording and through the reader the fuzzers use), and the program
// goes on reading good files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>

#include "formats/Hdf5Reader.h"
#include "formatsTestSupport.h"
#include "formats_fuzz_run.h"

using namespace formats_test;
using orvane::formats::openRecording;
using orvane::formats::RecordingFormat;

namespace {

const std::string kRefusal = "the HDF5 library could not read this file (it is damaged or not a recording)";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

struct HostileFile {
    const char* name;  // in hdf5_regressions/
    // The library's fault ends the child in every build; false when it is a
    // read out of bounds that only the AddressSanitizer build sees (elsewhere
    // the library reads what lies there, as the child, a copy of this
    // process, did: the file may load, or be refused with the library's error).
    bool alwaysRefused;
};

const HostileFile kHostileFiles[] = {
    {"chunk-set-up-division-by-zero.h5", true},  // SIGFPE in H5D__chunk_set_info, opening /events
    {"attribute-lookup-bad-address.h5", false},  // read out of bounds in H5Aexists_by_name
    {"attribute-copy-out-of-bounds.h5", false},  // memcpy out of a heap block in H5Aexists_by_name
};

std::string pathOf(const HostileFile& f)
{
    return std::string(ORVANE_HDF5_REGRESSIONS) + "/" + f.name;
}

TEST(Hdf5HostileFiles, EveryFileOfTheFolderIsReplayed)
{
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANE_HDF5_REGRESSIONS)) {
        ++files;
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(std::any_of(std::begin(kHostileFiles), std::end(kHostileFiles),
                                [&](const HostileFile& f) { return name == f.name; }))
            << name << " is not in kHostileFiles";
    }
    EXPECT_EQ(files, std::size(kHostileFiles));
}

class Hdf5HostileFile : public testing::TestWithParam<HostileFile> {};

TEST_P(Hdf5HostileFile, IsRefusedWithAClearMessage)
{
    const std::string path = pathOf(GetParam());
    const bool refused = GetParam().alwaysRefused || kAddressSanitizer;
    auto opened = openRecording(path);
    EXPECT_EQ(opened.format, RecordingFormat::Hdf5);
    if (refused) {
        EXPECT_FALSE(opened.reader);
        EXPECT_EQ(opened.error, "HDF5: " + kRefusal);
    } else if (!opened.reader) {
        // The library survived its fault and said what it could not read.
        EXPECT_EQ(opened.error.rfind("HDF5: ", 0), 0u) << opened.error;
        EXPECT_GT(opened.error.size(), 6u);
    }

    // The fuzzers' steps: a refusal must say why, a loaded reader keep its promises.
    orvane::formats::Hdf5Reader reader(path);
    if (refused) {
        EXPECT_FALSE(reader.open());
        EXPECT_EQ(reader.error(), kRefusal);
        EXPECT_EQ(reader.getEventCount(), 0u);
        EXPECT_FALSE(reader.readNextSlice(33333));
    }
    orvane_fuzz::exerciseFormatReader<orvane::formats::Hdf5Reader>(path);
}

TEST_P(Hdf5HostileFile, LeavesTheLibraryReadingGoodFiles)
{
    ScratchDir dir;
    const std::string good = dir.path("good.h5");
    const auto events = makeEvents(3000);
    writeAs(good, OutputFormat::Hdf5, events);
    (void)openRecording(pathOf(GetParam()));
    auto opened = openRecording(good);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), events);
}

INSTANTIATE_TEST_SUITE_P(Regressions, Hdf5HostileFile, testing::ValuesIn(kHostileFiles),
                         [](const testing::TestParamInfo<HostileFile>& info) {
                             std::string name = std::filesystem::path(info.param.name).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
