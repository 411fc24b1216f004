// The AEDAT 4 packet prefetcher: packets in order, jumps back and forward
// (as seeks make them), the end, packets that do not decompress, and a
// prefetcher dropped while its thread works. Also in the ThreadSanitizer
// configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Aedat4PacketPrefetcher.h"

using orvane::formats::Aedat4Compression;
using orvane::formats::Aedat4PacketPrefetcher;

namespace {

// Packet i holds the text "packet i" repeated, compressed one frame each.
struct Packets {
    // Each packet's plain text is "packet i;" repeated 200 times, so packet 7 is 9 characters
    // times 200 = 1800 bytes, and each packet is compressed on its own with the compression under
    // test.
    explicit Packets(Aedat4Compression c, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            std::string text;
            for (int k = 0; k < 200; ++k) text += "packet " + std::to_string(i) + ";";
            plain.push_back(text);
            // The buffer is added first and then filled in place through back(), so compressed[i]
            // always pairs with plain[i].
            compressed.emplace_back();
            orvane::formats::aedat4Compress(c, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                            compressed.back());
        }
    }
    // Each source points into a buffer of compressed. The Packets must outlive the prefetcher, and
    // any change to compressed has to come before this call.
    std::vector<Aedat4PacketPrefetcher::Source> sources() const
    {
        std::vector<Aedat4PacketPrefetcher::Source> s;
        for (const auto& c : compressed) s.push_back({c.data(), c.size()});
        return s;
    }
    std::vector<std::string> plain;
    std::vector<std::vector<uint8_t>> compressed;
};

// Only the first produced bytes count, since bytes may be longer than what was decompressed.
std::string textOf(const Aedat4PacketPrefetcher::Packet& p)
{
    return std::string(reinterpret_cast<const char*>(p.bytes.data()), p.produced);
}

class Prefetcher : public ::testing::TestWithParam<Aedat4Compression> {};

TEST_P(Prefetcher, HandsOutEveryPacketInOrderAndAfterJumps)
{
    const Packets packets(GetParam(), 40);
    Aedat4PacketPrefetcher prefetcher(packets.sources(), GetParam(), size_t(1) << 20);
    // The order steps forward one at a time, jumps forward (5 to 20, 4 to 39), jumps back (22 to
    // 3, 39 to 0), and takes the last packet twice.
    const size_t order[] = {0, 1, 2, 3, 4, 5, 20, 21, 22, 3, 4, 39, 0, 38, 39, 10, 11, 12, 13, 14, 15};
    for (size_t k : order) {
        auto& p = prefetcher.take(k);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.index, k);
        EXPECT_EQ(textOf(p), packets.plain[k]);
    }
    EXPECT_FALSE(prefetcher.take(40).ok);  // beyond the last packet
    // A take after the failed one past the end still gives packet 7, so reaching the end leaves
    // the prefetcher usable.
    EXPECT_TRUE(prefetcher.take(7).ok);
}

// Several threads finish packets out of order; they are still handed out in
// the order asked for, and jumps drop what was under way.
TEST_P(Prefetcher, SeveralThreadsHandOutThePacketsAskedFor)
{
    const Packets packets(GetParam(), 60);
    // The fourth argument, 3, is what this test adds to the constructor call the other tests use.
    Aedat4PacketPrefetcher prefetcher(packets.sources(), GetParam(), size_t(1) << 20, 3);
    std::vector<size_t> order;
    for (size_t k = 0; k < 60; ++k) order.push_back(k);
    // After all 60 in order, the jumps go back from 59 to 50, back to 5, forward to 59 and back to
    // 0.
    for (size_t k : {50, 51, 5, 6, 7, 59, 0, 1}) order.push_back(k);
    for (size_t k : order) {
        auto& p = prefetcher.take(k);
        ASSERT_TRUE(p.ok) << p.error;
        EXPECT_EQ(p.index, k);
        EXPECT_EQ(textOf(p), packets.plain[k]);
    }
}

TEST_P(Prefetcher, APacketThatDoesNotDecompressSaysWhy)
{
    // With no compression the filler bytes come out as they are, so there is nothing to fail.
    if (GetParam() == Aedat4Compression::None) GTEST_SKIP() << "any bytes are a packet";
    Packets packets(GetParam(), 6);
    // Source 3 is overwritten with 30 filler bytes before sources() is called, so the prefetcher
    // sees the replaced buffer.
    packets.compressed[3].assign(30, 0x5A);
    Aedat4PacketPrefetcher prefetcher(packets.sources(), GetParam(), size_t(1) << 20);
    for (size_t k = 0; k < 6; ++k) {
        auto& p = prefetcher.take(k);
        // Packets 4 and 5 after the bad one still come out, so one failure does not stop the
        // packets after it.
        EXPECT_EQ(p.ok, k != 3);
        if (k == 3) {
            EXPECT_FALSE(p.error.empty());
        } else {
            EXPECT_EQ(textOf(p), packets.plain[k]);
        }
    }
}

TEST_P(Prefetcher, CanBeDroppedWhileItsThreadWorks)
{
    const Packets packets(GetParam(), 30);
    // The prefetcher is destroyed at the end of each pass, after zero, one or five takes, while
    // its thread may still be decompressing the packets that follow.
    for (size_t stop : {size_t(0), size_t(1), size_t(5)}) {
        Aedat4PacketPrefetcher prefetcher(packets.sources(), GetParam(), size_t(1) << 20);
        for (size_t k = 0; k < stop; ++k) ASSERT_EQ(textOf(prefetcher.take(k)), packets.plain[k]);
    }
}

INSTANTIATE_TEST_SUITE_P(Compressions, Prefetcher,
                         ::testing::Values(Aedat4Compression::None, Aedat4Compression::Lz4,
                                           Aedat4Compression::Zstd),
                         [](const auto& info) {
                             // Only the three listed values reach this lambda, so anything that is
                             // neither None nor Lz4 is named Zstd.
                             return info.param == Aedat4Compression::None  ? std::string("None")
                                    : info.param == Aedat4Compression::Lz4 ? std::string("Lz4")
                                                                           : std::string("Zstd");
                         });

}  // namespace
