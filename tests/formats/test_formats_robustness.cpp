// Bytes of every kind through the format readers: the fuzzers' seeds,
// truncated and corrupted variants of them, and hand-made hostile files
// (sizes that run past the end, a data table pointing anywhere, a header
// that claims huge counts, a wrong dtype, a missing HDF5 filter). Each gives
// a clear message or a reader that keeps its promises (formats_fuzz_run.h),
// never a crash.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "formats/Aedat2Reader.h"
#include "formats/Aedat3Reader.h"
#include "formats/Aedat4Reader.h"
#include "formats/CsvReader.h"
#include "formats/DatReader.h"
#include "formats/Hdf5Reader.h"
#include "formats/NpyReader.h"
#include "formats/NpyWriter.h"
#include "formats/aedat4IoHeader_generated.h"
#include "formatsTestSupport.h"
#include "formats_fuzz_run.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

// Lists the regular files of one corpus directory, sorted so that every run visits the seeds in
// the same order, which keeps the shared random stream below giving the same mutants to the same
// seeds.
std::vector<std::filesystem::path> seedsIn(const std::string& dir)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Pairs a corpus directory suffix with a function that drives one reader over a file path and
// checks what it promises.
struct Corpus {
    const char* name;
    void (*exercise)(const std::string& path);
};

// Each name selects the directory corpus-<name> under the fuzz folder; the last entry goes through
// openRecording instead of one reader type.
const Corpus kCorpora[] = {
    {"dat", orvane_fuzz::exerciseFormatReader<orvane::formats::DatReader>},
    {"npy", orvane_fuzz::exerciseFormatReader<orvane::formats::NpyReader>},
    {"csv", orvane_fuzz::exerciseFormatReader<orvane::formats::CsvReader>},
    {"aedat4", orvane_fuzz::exerciseFormatReader<orvane::formats::Aedat4Reader>},
    {"aedat2", orvane_fuzz::exerciseFormatReader<orvane::formats::Aedat2Reader>},
    {"aedat3", orvane_fuzz::exerciseFormatReader<orvane::formats::Aedat3Reader>},
    {"hdf5", orvane_fuzz::exerciseFormatReader<orvane::formats::Hdf5Reader>},
    {"open-recording", orvane_fuzz::exerciseOpenRecording},
};

class Seeds : public ::testing::TestWithParam<Corpus> {};

TEST_P(Seeds, OpenAndKeepTheirPromises)
{
    // At least three seeds are required, so an empty or misnamed corpus directory fails instead of
    // passing with nothing checked.
    const auto files = seedsIn(std::string(ORVANE_FUZZ_DIR) + "/corpus-" + GetParam().name);
    EXPECT_GE(files.size(), 3u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        GetParam().exercise(file.string());
        auto opened = openRecording(file.string());
        // Seeds must be valid recordings: beyond surviving the exercise, each must open through
        // openRecording.
        EXPECT_TRUE(opened.reader) << opened.error;
    }
}

TEST_P(Seeds, TruncatedAndCorruptedVariantsDoNotBreakTheReader)
{
    ScratchDir dir;
    const std::string path = dir.path("mutant");
    // A fixed seed makes the mutants repeatable; one generator serves all seeds of a corpus, so
    // each seed's mutants depend on the seeds before it.
    std::mt19937 rng(77);
    // The HDF5 library reads whole structures for every file: fewer variants.
    const bool slow = std::string(GetParam().name) == "hdf5";
    for (const auto& seed : seedsIn(std::string(ORVANE_FUZZ_DIR) + "/corpus-" + GetParam().name)) {
        SCOPED_TRACE(seed.string());
        const std::string bytes = fileBytes(seed.string());
        // The step is 1 + size/40 (size/10 for HDF5): a 4000-byte seed gives step 101 and cuts 0,
        // 101, ..., 3939, about forty prefixes starting with the empty file. The +1 keeps the step
        // at least one for seeds shorter than 40 bytes.
        for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / (slow ? 10 : 40)) {
            writeBytes(path, bytes.substr(0, cut));
            GetParam().exercise(path);
        }
        // The empty check keeps rng() % mutant.size() from dividing by zero.
        for (int round = 0; round < (slow ? 8 : 30) && !bytes.empty(); ++round) {
            std::string mutant = bytes;
            // Eight random positions each get a random byte; a position may be hit twice.
            for (int k = 0; k < 8; ++k) mutant[rng() % mutant.size()] = char(rng());
            writeBytes(path, mutant);
            GetParam().exercise(path);
        }
    }
}

// Test names may hold only letters, digits and underscores, so "open-recording" becomes
// "openrecording".
INSTANTIATE_TEST_SUITE_P(Corpora, Seeds, ::testing::ValuesIn(kCorpora), [](const auto& info) {
    std::string n = info.param.name;
    n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
    return n;
});

// A hostile file and the words its message must contain.
struct Hostile {
    const char* name;
    std::string (*make)(const ScratchDir& dir);  // path of the file
    const char* message;                         // empty: it opens (safely)
};

// Copies v's bytes in host order, which is little-endian only on a little-endian machine.
std::string le32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Reads four bytes at offset at in host order; the caller must keep at + 4 within bytes.
uint32_t u32At(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// An AEDAT 4 file of the writer with bytes replaced at an offset from its end or start.
std::string aedat4(const ScratchDir& dir)
{
    // Each hostile maker that calls this rewrites the same good file of 3000 wall-clock events in
    // its scratch folder.
    const std::string path = dir.path("good.aedat4");
    writeAs(path, OutputFormat::Aedat4, makeEvents(3000, 1700000000000000));
    return path;
}

// The offset of the IOHeader's dataTablePosition in a file of the writer.
size_t tablePositionOffset(const std::string& bytes)
{
    const std::string tableAt = bytes.substr(bytes.size() - 64);
    int64_t position = 0;
    // Scans 8-byte values from offset 14 (just past the 14-character magic line) up to offset 391
    // and takes the first that points into the file's last 4096 bytes at a place starting with the
    // given four bytes.
    for (size_t at = 14; at + 8 < 400; ++at) {
        std::memcpy(&position, bytes.data() + at, 8);
        if (position > 0 && uint64_t(position) < bytes.size() && uint64_t(position) > bytes.size() - 4096 &&
            std::memcmp(bytes.data() + position, "\x04\x22\x4d\x18", 4) == 0)
            return at;
    }
    return 0;
}

const Hostile kHostile[] = {
    {"Aedat4HeaderLengthPastTheEnd",
     [](const ScratchDir& dir) {
         // The magic line, then a header length of 0x7FFFFFF0 with only 100 bytes behind it.
         std::string b = "#!AER-DAT4.0\r\n" + le32(0x7FFFFFF0) + std::string(100, '\0');
         writeBytes(dir.path("h.aedat4"), b);
         return dir.path("h.aedat4");
     },
     "runs past the end"},
    {"Aedat4PacketSizePastTheEnd",
     [](const ScratchDir& dir) {
         std::string b = fileBytes(aedat4(dir));
         const size_t at = tablePositionOffset(b);
         const int64_t none = -1;
         // With no table, the reader must find the packets by walking them from the header on.
         std::memcpy(&b[at], &none, 8);  // no table: the packets are walked
         // The header's length sits at offset 14 after the magic, so the first packet starts 18
         // bytes plus that length in; each packet has an 8-byte header with its size at +4. With a
         // header length of 200 and a first packet size of 5000, the second packet starts at 218 +
         // 8 + 5000 = 5226 and its size at 5230 becomes 0x7FFFFFFF.
         const size_t firstPacket = 18 + u32At(b, 14);
         const size_t second = firstPacket + 8 + u32At(b, firstPacket + 4);
         const uint32_t huge = 0x7FFFFFFF;
         std::memcpy(&b[second + 4], &huge, 4);
         writeBytes(dir.path("p.aedat4"), b);
         return dir.path("p.aedat4");
     },
     ""},
    {"Aedat4TablePointingAnywhere",
     [](const ScratchDir& dir) {
         std::string b = fileBytes(aedat4(dir));
         const size_t at = tablePositionOffset(b);
         // Position 40 lies inside the header, far from any data table.
         const int64_t anywhere = 40;
         std::memcpy(&b[at], &anywhere, 8);
         writeBytes(dir.path("t.aedat4"), b);
         return dir.path("t.aedat4");
     },
     ""},
    {"Aedat4HeaderClaimsManyStreams",
     [](const ScratchDir& dir) {
         // The stream names run from 0 to 4999 × 429496 = 2147050504, just below the largest
         // 32-bit signed value, so the reader cannot size a table from the highest stream number.
         std::string xml = "<dv><node name=\"outInfo\">";
         for (int i = 0; i < 5000; ++i)
             xml += "<node name=\"" + std::to_string(i * 429496) +
                    "\"><attr key=\"typeIdentifier\" type=\"string\">EVTS</attr></node>";
         xml += "</node></dv>";
         flatbuffers::FlatBufferBuilder b;
         const auto info = b.CreateString(xml);
         // Size-prefixed, so the 4-byte header length the reader expects after the magic line is
         // there; -1 says there is no data table.
         orvane::formats::aedat4::FinishSizePrefixedIOHeaderBuffer(
             b, orvane::formats::aedat4::CreateIOHeader(b, orvane::formats::aedat4::CompressionType_LZ4, -1,
                                                        info));
         const std::string fb(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
         // The header, then one packet of a stream the XML names, with a size past the end.
         writeBytes(dir.path("s.aedat4"), "#!AER-DAT4.0\r\n" + fb + le32(0) + le32(0x7FFFFFF0));
         return dir.path("s.aedat4");
     },
     ""},
    {"NpyWrongDtype",
     [](const ScratchDir& dir) {
         std::string h =
             "{'descr': [('t', '<U8'), ('x', '<i2'), ('y', '<i2'), ('p', '|u1')], 'fortran_order': "
             "False, 'shape': (2,), }";
         // Pads so that the 10-byte preamble, header and newline fill a multiple of 64: a
         // 100-character header gets (10 + 100 + 1) % 64 = 47, so 17 spaces, and 10 + 117 + 1 =
         // 128.
         h.append(64 - (10 + h.size() + 1) % 64, ' ');
         h += "\n";
         const uint16_t n = uint16_t(h.size());
         writeBytes(dir.path("w.npy"), std::string("\x93NUMPY\x01\x00", 8) +
                                           std::string(reinterpret_cast<const char*>(&n), 2) + h +
                                           std::string(100, '\1'));
         return dir.path("w.npy");
     },
     "'<U8'"},
    {"NpyShapeClaimsMoreThanTheFile",
     [](const ScratchDir& dir) {
         // The header claims 2^60 events while only 48 bytes follow; the reader must open it and
         // stay within those bytes.
         const std::string h = orvane::formats::npyEventHeader(uint64_t(1) << 60);
         writeBytes(dir.path("n.npy"), h + std::string(16 * 3, '\0'));
         return dir.path("n.npy");
     },
     ""},
    {"NpyHeaderLengthPastTheEnd",
     [](const ScratchDir& dir) {
         // A version 2 header whose 4-byte length is 0x7FFFFFFF, with only "{}" after it.
         writeBytes(dir.path("l.npy"), std::string("\x93NUMPY\x02\x00\xff\xff\xff\x7f{}", 14));
         return dir.path("l.npy");
     },
     "runs past the end"},
    {"DatSixteenByteRecords",
     [](const ScratchDir& dir) {
         // Per the expected words, the reader must refuse this record layout and name 16-byte
         // records in its message.
         writeBytes(dir.path("r.dat"), "% Data file containing CD events\n% Version 2\n" +
                                           std::string("\x0c\x10", 2) + std::string(32, '\1'));
         return dir.path("r.dat");
     },
     "16-byte records"},
    {"DatOfTriggers",
     [](const ScratchDir& dir) {
         writeBytes(dir.path("g.dat"), "% Data file containing Trigger events\n% Version 2\n" +
                                           std::string("\x0e\x08", 2) + std::string(32, '\1'));
         return dir.path("g.dat");
     },
     "trigger"},
    {"CsvWithoutEventRows",
     [](const ScratchDir& dir) {
         // A CSV header without event columns, which openRecording must not take for events.
         writeBytes(dir.path("c.csv"), "name,value\nfoo,1\n");
         return dir.path("c.csv");
     },
     "not a recording format"},
    {"Hdf5MissingFilter",
     [](const ScratchDir& dir) {
         // A dataset whose pipeline names the camera maker's codec (not installed here), as optional so that
         // the library writes the chunks without it.
         const std::string path = dir.path("f.h5");
         // Stops the library printing its error stack, so that failing calls stay quiet.
         H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
         const hid_t file = H5Fcreate(path.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
         const hid_t group = H5Gcreate2(file, "/CD", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
         struct Cd {
             uint16_t x, y;
             int16_t p;
             int64_t t;
         } records[3] = {{1, 2, 1, 10}, {3, 4, 0, 20}, {5, 6, 1, 30}};
         const hid_t type = H5Tcreate(H5T_COMPOUND, sizeof(Cd));
         H5Tinsert(type, "x", HOFFSET(Cd, x), H5T_NATIVE_UINT16);
         H5Tinsert(type, "y", HOFFSET(Cd, y), H5T_NATIVE_UINT16);
         H5Tinsert(type, "p", HOFFSET(Cd, p), H5T_NATIVE_INT16);
         H5Tinsert(type, "t", HOFFSET(Cd, t), H5T_NATIVE_INT64);
         const hsize_t n = 3, chunk = 3;
         const hid_t space = H5Screate_simple(1, &n, nullptr);
         const hid_t dcpl = H5Pcreate(H5P_DATASET_CREATE);
         H5Pset_chunk(dcpl, 1, &chunk);
         // Filter 0x8ECF is 36559 in decimal, the number the message must contain; marked optional
         // so that H5Dwrite succeeds without the codec.
         H5Pset_filter(dcpl, 0x8ECF, H5Z_FLAG_OPTIONAL, 0, nullptr);
         const hid_t set = H5Dcreate2(group, "events", type, space, H5P_DEFAULT, dcpl, H5P_DEFAULT);
         H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, records);
         H5Dclose(set);
         H5Pclose(dcpl);
         H5Sclose(space);
         H5Tclose(type);
         H5Gclose(group);
         // Every handle is closed before the test opens the file again.
         H5Fclose(file);
         return path;
     },
     "36559"},
    {"Hdf5SignatureThenGarbage",
     [](const ScratchDir& dir) {
         // The HDF5 signature followed by 3000 bytes of 0x5a, which the library cannot parse.
         writeBytes(dir.path("g.h5"), std::string("\x89HDF\r\n\x1a\n", 8) + std::string(3000, '\x5a'));
         return dir.path("g.h5");
     },
     "cannot open"},
};

class HostileFiles : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileFiles, GiveAClearMessageOrASafeReader)
{
    ScratchDir dir;
    const std::string path = GetParam().make(dir);
    auto opened = openRecording(path);
    // A non-empty message means opening must fail with those words in the error; an empty one
    // means the file opens and must survive exerciseRecording.
    if (*GetParam().message) {
        ASSERT_FALSE(opened.reader);
        EXPECT_NE(opened.error.find(GetParam().message), std::string::npos) << opened.error;
    } else {
        ASSERT_TRUE(opened.reader) << opened.error;
        orvane_fuzz::exerciseRecording(*opened.reader);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFiles, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// The walk over the packets stops at one whose size runs past the end, and says so.
TEST(HostileAedat4, ATruncatedFileKeepsTheWholePacketsBeforeTheCut)
{
    ScratchDir dir;
    const auto events = makeEvents(3000, 1700000000000000);
    const std::string path = dir.path("cut.aedat4");
    writeAs(path, OutputFormat::Aedat4, events);
    std::string bytes = fileBytes(path);
    // Keeps the first two thirds of the bytes (integer division), cutting somewhere inside a
    // packet.
    writeBytes(path, bytes.substr(0, bytes.size() * 2 / 3));
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    const auto read = readAll(*opened.reader);
    ASSERT_GT(read.size(), 0u);
    ASSERT_LT(read.size(), events.size());
    // What is read must be exactly the first events written, in order, so no events of the cut
    // packet and nothing out of place.
    EXPECT_EQ(read, std::vector<Event2D>(events.begin(), events.begin() + ptrdiff_t(read.size())));
    // The count must agree with what was read, not with what the file once held.
    EXPECT_EQ(opened.reader->getEventCount(), read.size());
    auto header = opened.reader->getFormat().header;
    EXPECT_NE(header["index"].find("built from the packets"), std::string::npos) << header["index"];
    EXPECT_TRUE(header.count("truncated"));
}

}  // namespace
