// Fuzzes the network stream parser (network/StreamParser) with arbitrary
// bytes, fed in pieces whose sizes the input's first byte chooses. Checks its
// promises: events only after the header, within the header's geometry, the
// counts it reports, nothing taken after an error; and the same events when
// the packets are decoded on another thread (PacketPipeline), as the client
// does. A broken promise aborts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <memory>
#include <vector>

#include "network/PacketPipeline.h"
#include "network/StreamParser.h"

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "stream parser promise broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const size_t piece = size_t(data[0]) * 37 + 1;
    ++data;
    --size;
    bool headerSeen = false;
    uint64_t delivered = 0;
    std::vector<orvane::Event2D> decoded;
    orvane::network::StreamParser* self = nullptr;
    orvane::network::StreamParser parser(
        [&](const orvane::network::StreamHeader&) {
            if (headerSeen) broken("a second header");
            headerSeen = true;
        },
        [&](const orvane::Event2D* first, const orvane::Event2D* last) {
            if (!headerSeen) broken("events before the header");
            if (first >= last) broken("an empty run");
            const auto& h = self->header();
            for (const orvane::Event2D* e = first; e != last; ++e)
                if (h.width && h.height && (e->x >= h.width || e->y >= h.height))
                    broken("an event outside the header's geometry");
            delivered += uint64_t(last - first);
            decoded.insert(decoded.end(), first, last);
        });
    self = &parser;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!parser.feed(data + at, n)) {
            if (parser.error().empty()) broken("an error without a message");
            if (parser.feed(data, size)) broken("bytes taken after an error");
            break;
        }
    }
    if (parser.events() != delivered) broken("the event count differs from the events delivered");
    if (parser.headerSeen() != headerSeen) broken("headerSeen() differs from the header delivered");

    // The client's way: packets handed on by the parser, decoded by a
    // worker thread, their events back in order. It stops at the first
    // packet that cannot be decoded, as the parser does, and gives the same
    // events before it.
    std::vector<orvane::Event2D> piped;
    std::unique_ptr<orvane::network::PacketPipeline> pipeline;
    bool pipeOk = true;
    orvane::network::StreamParser* handing = nullptr;
    orvane::network::StreamParser handOn(
        [&](const orvane::network::StreamHeader& h) {
            pipeline = std::make_unique<orvane::network::PacketPipeline>(
                h, orvane::network::StreamLimits{}, 1,
                [&](const orvane::Event2D* first, const orvane::Event2D* last) {
                    piped.insert(piped.end(), first, last);
                });
            handing->handOnPayloads([&](const uint8_t* payload, size_t n) {
                if (pipeOk) pipeOk = pipeline->push(payload, n);
            });
        },
        nullptr);
    handing = &handOn;
    handOn.feed(data, size);
    if (pipeline && pipeOk) pipeline->drain();
    auto same = [](const orvane::Event2D& a, const orvane::Event2D& b) {
        return a.timestamp == b.timestamp && a.x == b.x && a.y == b.y && a.polarity == b.polarity;
    };
    if (piped.size() != decoded.size() || !std::equal(piped.begin(), piped.end(), decoded.begin(), same))
        broken("the pipeline's events differ from the parser's");
    return 0;
}
