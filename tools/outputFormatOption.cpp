/*
 * Turns --format names, output file extensions and --compression names into writer settings, and
 * checks the two choices together for a command. Format names ignore case, and several names map
 * to one format; compression names must match exactly. Each lookup writes its out-parameter only
 * on a match and leaves it untouched otherwise. settleOutputFormat takes the format from the
 * path's extension when --format gave none, then refuses a compression for any format but AEDAT 4.
 */
#include "outputFormatOption.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace orvane_raw {

bool outputFormatNamed(const std::string& name, orvane::formats::OutputFormat& format)
{
    using orvane::formats::OutputFormat;
    // Searched in order for the first exact match; aedat and aedat4, h5 and hdf5, csv and txt name
    // the same format.
    static const std::pair<const char*, OutputFormat> names[] = {
        {"raw", OutputFormat::RawEvt3}, {"aedat4", OutputFormat::Aedat4}, {"aedat", OutputFormat::Aedat4},
        {"dat", OutputFormat::Dat},     {"h5", OutputFormat::Hdf5},       {"hdf5", OutputFormat::Hdf5},
        {"npy", OutputFormat::Npy},     {"csv", OutputFormat::Csv},       {"txt", OutputFormat::Csv},
    };
    std::string lower = name;
    // Taking the byte as unsigned char keeps std::tolower defined for bytes above 127; "H5" and
    // "h5" both give Hdf5.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& n : names) {
        if (lower == n.first) {
            format = n.second;
            return true;
        }
    }
    return false;
}

bool outputFormatOfPath(const std::string& path, orvane::formats::OutputFormat& format)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // An extension counts only if the last dot comes after the last separator: "runs.v2/out" has
    // none, "rec.H5" gives "H5" and Hdf5, and "rec." passes an empty name, which matches nothing.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension && outputFormatNamed(path.substr(dot + 1), format);
}

bool compressionNamed(const std::string& name, orvane::formats::Aedat4Compression& compression)
{
    using orvane::formats::Aedat4Compression;
    // Unlike format names, these compare with case, so "LZ4" is refused.
    if (name == "lz4")
        compression = Aedat4Compression::Lz4;
    else if (name == "zstd")
        compression = Aedat4Compression::Zstd;
    else if (name == "none")
        compression = Aedat4Compression::None;
    else
        return false;
    return true;
}

bool settleOutputFormat(const std::string& output, bool formatNamed, bool compressionNamed,
                        orvane::formats::OutputFormat& format)
{
    if (!formatNamed && !outputFormatOfPath(output, format)) {
        std::fprintf(stderr,
                     "orvane-raw: %s: name the format with --format raw|aedat4|dat|h5|npy|csv or use one of "
                     "their extensions\n",
                     output.c_str());
        return false;
    }
    // The check uses the settled format, so an .aedat path with --compression zstd passes while a
    // .csv path fails.
    if (compressionNamed && format != orvane::formats::OutputFormat::Aedat4) {
        std::fprintf(stderr, "orvane-raw: --compression is for AEDAT 4 files\n");
        return false;
    }
    return true;
}

}  // namespace orvane_raw
