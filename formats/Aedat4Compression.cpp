/*
 * Names the compression values and converts packets to and from single LZ4 or Zstd frames.
 * Aedat4Decompressor keeps one LZ4 and one Zstd context, each created on first use and reset
 * before every packet. One decompressor can therefore be reused packet after packet, but not by
 * two threads at once. decompress grows the caller's buffer by doubling until the frame is
 * complete or maxOut is reached. aedat4Compress sizes its output to the library's bound and then
 * cuts it to the frame.
 */
#include "formats/Aedat4Compression.h"

#include <lz4frame.h>
#include <lz4hc.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>

namespace orvane::formats {

const char* aedat4CompressionName(Aedat4Compression c)
{
    switch (c) {
        case Aedat4Compression::None:
            return "none";
        case Aedat4Compression::Lz4:
            return "LZ4";
        case Aedat4Compression::Lz4High:
            return "LZ4 (high)";
        case Aedat4Compression::Zstd:
            return "Zstd";
        case Aedat4Compression::ZstdHigh:
            return "Zstd (high)";
    }
    return "unknown";
}

// Keeps the libraries' context types out of the header; a null pointer means the context is not
// yet created.
struct Aedat4Decompressor::Contexts {
    LZ4F_dctx* lz4 = nullptr;
    ZSTD_DCtx* zstd = nullptr;
    ~Contexts()
    {
        if (lz4) LZ4F_freeDecompressionContext(lz4);
        if (zstd) ZSTD_freeDCtx(zstd);
    }
};

Aedat4Decompressor::Aedat4Decompressor() : contexts(std::make_unique<Contexts>()) {}

Aedat4Decompressor::~Aedat4Decompressor() = default;

bool Aedat4Decompressor::decompress(Aedat4Compression c, const uint8_t* in, size_t size,
                                    std::vector<uint8_t>& out, size_t& produced, size_t maxOut,
                                    std::string& error)
{
    produced = 0;
    // Grows out to at least n bytes (at most maxOut).
    auto room = [&](size_t n) {
        // Never shrinks out, and never grows it past maxOut, even when n is larger.
        if (out.size() < n) out.resize(std::min(maxOut, n));
    };
    switch (c) {
        case Aedat4Compression::None:
            // Checked before the copy, so a packet over the limit leaves out untouched.
            if (size > maxOut) {
                error = "packet larger than " + std::to_string(maxOut) + " bytes";
                return false;
            }
            room(size);
            if (size) std::memcpy(out.data(), in, size);
            produced = size;
            return true;
        case Aedat4Compression::Lz4:
        case Aedat4Compression::Lz4High: {
            if (!contexts->lz4 &&
                LZ4F_isError(LZ4F_createDecompressionContext(&contexts->lz4, LZ4F_VERSION))) {
                error = "cannot create an LZ4 decompression context";
                return false;
            }
            // The reset clears whatever an earlier packet, a failed one included, left in the
            // context.
            LZ4F_resetDecompressionContext(contexts->lz4);
            size_t used = 0, filled = 0;
            // Starts at four times the input or 4096 bytes, whichever is larger, capped at maxOut.
            // Example: a 1000-byte frame starts with 4000 bytes, then grows to 8000, 16000 and so
            // on.
            room(std::max<size_t>(size * 4, 4096));
            for (;;) {
                // The buffer is only grown once it is full. A full buffer already at maxOut ends
                // in an error rather than going past the limit.
                if (filled == out.size()) {
                    if (out.size() >= maxOut) {
                        error = "LZ4 packet decompresses to more than " + std::to_string(maxOut) + " bytes";
                        return false;
                    }
                    room(out.size() * 2);
                }
                // dst and src go in as the room and input left, and come back as the bytes written
                // and read.
                size_t dst = out.size() - filled, src = size - used;
                const size_t hint =
                    LZ4F_decompress(contexts->lz4, out.data() + filled, &dst, in + used, &src, nullptr);
                if (LZ4F_isError(hint)) {
                    error = std::string("LZ4: ") + LZ4F_getErrorName(hint);
                    return false;
                }
                used += src;
                filled += dst;
                // A zero hint means the frame ended; any bytes after it in the input are left
                // unread.
                if (hint == 0) break;  // the frame is complete
                // All input read with nothing written means the decoder is waiting for bytes that
                // are not there.
                if (used == size && dst == 0) {
                    error = "LZ4 frame truncated";
                    return false;
                }
            }
            produced = filled;
            return true;
        }
        case Aedat4Compression::Zstd:
        case Aedat4Compression::ZstdHigh: {
            if (!contexts->zstd) contexts->zstd = ZSTD_createDCtx();
            if (!contexts->zstd) {
                error = "cannot create a Zstd decompression context";
                return false;
            }
            // Resets only the session, keeping any parameters set on the context.
            ZSTD_DCtx_reset(contexts->zstd, ZSTD_reset_session_only);
            ZSTD_inBuffer input{in, size, 0};
            size_t filled = 0;
            room(std::max<size_t>(size * 4, 4096));
            for (;;) {
                if (filled == out.size()) {
                    if (out.size() >= maxOut) {
                        error = "Zstd packet decompresses to more than " + std::to_string(maxOut) + " bytes";
                        return false;
                    }
                    room(out.size() * 2);
                }
                ZSTD_outBuffer output{out.data(), out.size(), filled};
                const size_t r = ZSTD_decompressStream(contexts->zstd, &output, &input);
                filled = output.pos;
                if (ZSTD_isError(r)) {
                    error = std::string("Zstd: ") + ZSTD_getErrorName(r);
                    return false;
                }
                // A zero return means the frame is complete and flushed.
                if (r == 0) break;  // the frame is complete
                // With the input used up and room still left in out, the decoder cannot go on, so
                // the frame ends early. A full out is not taken as truncation, because the decoder
                // may still hold output.
                if (input.pos == input.size && filled < out.size()) {
                    error = "Zstd frame truncated";
                    return false;
                }
            }
            produced = filled;
            return true;
        }
    }
    // Reached only for a value outside the enum's five names.
    error = "unknown compression " + std::to_string(int(c));
    return false;
}

bool aedat4Compress(Aedat4Compression c, const uint8_t* in, size_t size, std::vector<uint8_t>& out)
{
    switch (c) {
        case Aedat4Compression::None:
            out.assign(in, in + size);
            return true;
        case Aedat4Compression::Lz4:
        case Aedat4Compression::Lz4High: {
            LZ4F_preferences_t prefs;
            std::memset(&prefs, 0, sizeof prefs);
            // Zeroed preferences are the library's defaults; level 0 is the fast mode, and the
            // high variant uses LZ4HC's default level.
            prefs.compressionLevel = c == Aedat4Compression::Lz4High ? LZ4HC_CLEVEL_DEFAULT : 0;
            // The bound is the largest frame the input can compress to, so one call suffices; out
            // is then cut to the frame's size.
            out.resize(LZ4F_compressFrameBound(size, &prefs));
            const size_t n = LZ4F_compressFrame(out.data(), out.size(), in, size, &prefs);
            if (LZ4F_isError(n)) return false;
            out.resize(n);
            return true;
        }
        case Aedat4Compression::Zstd:
        case Aedat4Compression::ZstdHigh: {
            out.resize(ZSTD_compressBound(size));
            const size_t n =
                ZSTD_compress(out.data(), out.size(), in, size, c == Aedat4Compression::ZstdHigh ? 10 : 3);
            if (ZSTD_isError(n)) return false;
            out.resize(n);
            return true;
        }
    }
    return false;
}

}  // namespace orvane::formats
