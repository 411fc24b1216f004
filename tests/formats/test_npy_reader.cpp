// NumPy files: structured records with the field names, orders, widths,
// byte orders and padding that Python tools write, plain N x 4 matrices in C
// and Fortran order, float times in seconds.
#include <gtest/gtest.h>

#include <cstring>

#include "formatsTestSupport.h"

using namespace formats_test;
using orvane::formats::openRecording;

namespace {

// A version 1.0 file: the header dict, padded, then the data bytes.
std::string npyFile(const std::string& descr, const std::string& shape, bool fortran, const std::string& data)
{
    // descr and shape go into the dict as given, so a case can pass any type string or tuple.
    std::string dict = "{'descr': " + descr + ", 'fortran_order': " + (fortran ? "True" : "False") +
                       ", 'shape': " + shape + ", }";
    // Pads so the 10 bytes of magic, version and length, the dict and its newline end on a
    // multiple of 64: a dict of 70 gives 81, 81 % 64 = 17, so 47 spaces; the outer % 64 adds none
    // when the sum is already a multiple.
    dict.append((64 - (10 + dict.size() + 1) % 64) % 64, ' ');
    dict += '\n';
    const uint16_t n = uint16_t(dict.size());
    return std::string("\x93NUMPY\x01\x00", 8) + std::string(reinterpret_cast<const char*>(&n), 2) + dict +
           data;
}

template <class T>
std::string bytes(T v, bool bigEndian = false)
{
    // The value's bytes as they lie in memory; with bigEndian they are reversed for the '>'
    // fields.
    std::string s(sizeof(T), '\0');
    std::memcpy(&s[0], &v, sizeof(T));
    if (bigEndian) std::reverse(s.begin(), s.end());
    return s;
}

// Two events share the time 20, and the largest x and y, 65 and 66, set the extent the reader
// reports.
const std::vector<Event2D> kEvents = {{1, 2, 1, 10}, {3, 4, 0, 20}, {65, 66, 1, 20}, {7, 8, 0, 4000000}};

// make returns the whole file, header and data, for one layout of the same kEvents.
struct Case {
    const char* name;
    std::string (*make)();
};

const Case kCases[] = {
    {"CommonPadded16",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<int64_t>(int64_t(e.timestamp)) + bytes<int16_t>(int16_t(e.x)) +
                  bytes<int16_t>(int16_t(e.y)) + bytes<uint8_t>(e.polarity) + std::string(3, '\0');
         // Each record is 8 + 2 + 2 + 1 bytes of fields plus the 3 unnamed pad bytes, 16 in all.
         return npyFile("[('t', '<i8'), ('x', '<i2'), ('y', '<i2'), ('p', '|u1'), ('', '|V3')]", "(4,)",
                        false, d);
     }},
    {"Packed13BoolPolarity",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<int16_t>(int16_t(e.x)) + bytes<int16_t>(int16_t(e.y)) + bytes<uint8_t>(e.polarity) +
                  bytes<int64_t>(int64_t(e.timestamp));
         return npyFile("[('x', '<i2'), ('y', '<i2'), ('p', '|b1'), ('t', '<i8')]", "(4,)", false, d);
     }},
    {"FourInt64InAnotherOrder",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<int64_t>(e.polarity) + bytes<int64_t>(int64_t(e.timestamp)) + bytes<int64_t>(e.x) +
                  bytes<int64_t>(e.y);
         // The reader must find the fields by name, since none stands where the padded layout puts
         // it.
         return npyFile("[('p', '<i8'), ('t', '<i8'), ('x', '<i8'), ('y', '<i8')]", "(4,)", false, d);
     }},
    {"BigEndianLongNamesSignedPolarity",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<uint32_t>(uint32_t(e.timestamp), true) + bytes<uint16_t>(e.x, true) +
                  bytes<uint16_t>(e.y, true) + bytes<int8_t>(e.polarity ? 1 : -1);
         return npyFile("[('timestamp', '>u4'), ('X', '>u2'), ('Y', '>u2'), ('polarity', '|i1')]", "(4,)",
                        false, d);
     }},
    {"FloatSeconds",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<double>(double(e.timestamp) / 1e6) + bytes<uint16_t>(e.x) + bytes<uint16_t>(e.y) +
                  bytes<uint8_t>(e.polarity);
         // Times as seconds in doubles: 4000000 is written as 4.0, which the reader must give back
         // as microseconds.
         return npyFile("[('ts', '<f8'), ('x', '<u2'), ('y', '<u2'), ('pol', '|u1')]", "(4,)", false, d);
     }},
    {"MatrixCOrder",
     [] {
         std::string d;
         for (const auto& e : kEvents)
             d += bytes<int64_t>(int64_t(e.timestamp)) + bytes<int64_t>(e.x) + bytes<int64_t>(e.y) +
                  bytes<int64_t>(e.polarity);
         // A plain 4 x 4 matrix read row by row: each row is t, x, y, p.
         return npyFile("'<i8'", "(4, 4)", false, d);
     }},
    {"MatrixFortranOrderInt32",
     [] {
         std::string d;
         // Fortran order stores the matrix column by column, so all four times come first, then
         // the x, y and polarity columns.
         for (const auto& e : kEvents) d += bytes<int32_t>(int32_t(e.timestamp));
         for (const auto& e : kEvents) d += bytes<int32_t>(e.x);
         for (const auto& e : kEvents) d += bytes<int32_t>(e.y);
         for (const auto& e : kEvents) d += bytes<int32_t>(e.polarity);
         return npyFile("'<i4'", "(4, 4)", true, d);
     }},
};

class NpyFiles : public ::testing::TestWithParam<Case> {};

TEST_P(NpyFiles, GiveTheEvents)
{
    ScratchDir dir;
    const std::string path = dir.path("a.npy");
    writeBytes(path, GetParam().make());
    auto opened = openRecording(path);
    ASSERT_TRUE(opened.reader) << opened.error;
    EXPECT_EQ(readAll(*opened.reader), kEvents);
    EXPECT_EQ(opened.reader->getEventCount(), kEvents.size());
    // Width and height are the largest x and y plus one: 65 + 1 and 66 + 1.
    EXPECT_EQ(opened.reader->getWidth(), 66);  // the extent
    EXPECT_EQ(opened.reader->getHeight(), 67);
    // After a seek to 15, a slice of 10 must give just the two events at time 20: not the one at
    // 10 before it nor the one at 4000000.
    ASSERT_TRUE(opened.reader->seekTime(15));
    auto slice = opened.reader->readNextSlice(10);
    ASSERT_TRUE(slice);
    EXPECT_EQ(*slice, std::vector<Event2D>(kEvents.begin() + 1, kEvents.begin() + 3));
}

INSTANTIATE_TEST_SUITE_P(Layouts, NpyFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// message is a piece of text the refusal must contain, not the whole error.
struct Refused {
    const char* name;
    std::string descr, shape;
    const char* message;
};

const Refused kRefused[] = {
    {"NoPolarityField", "[('t', '<i8'), ('x', '<i2'), ('y', '<i2')]", "(0,)", "no p field"},
    {"StringTimes", "[('t', '<U8'), ('x', '<i2'), ('y', '<i2'), ('p', '|u1')]", "(0,)", "'<U8'"},
    {"MatrixOfThreeColumns", "'<i8'", "(0, 3)", "N x 4"},
    {"OneDimensionalPlainArray", "'<i8'", "(8,)", "N x 4"},
    {"NestedRecord", "[('t', [('a', '<i8')]), ('x', '<i2')]", "(0,)", "nested"},
};

class NpyRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(NpyRefused, SayWhy)
{
    ScratchDir dir;
    const std::string path = dir.path("r.npy");
    // The 64 zero bytes are exactly the data of the (8,) int64 array; the other cases declare no
    // records, so the refusal comes from the header alone.
    writeBytes(path, npyFile(GetParam().descr, GetParam().shape, false, std::string(64, '\0')));
    auto opened = openRecording(path);
    ASSERT_FALSE(opened.reader);
    EXPECT_NE(opened.error.find(GetParam().message), std::string::npos) << opened.error;
}

INSTANTIATE_TEST_SUITE_P(Layouts, NpyRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
