// Fuzzes the network stream parser (network/StreamParser) with arbitrary
// bytes, fed in pieces whose sizes the input's first byte chooses. Checks its
// promises: events only after the header, within the header's geometry, the
// counts it reports, nothing taken after an error. A broken promise aborts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
    return 0;
}
