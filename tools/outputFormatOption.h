// The output format and AEDAT 4 compression options of orvane-raw's commands
// that write recordings (convert, receive).
#pragma once

#include <string>

#include "formats/EventWriter.h"

namespace orvane_raw {

// The format of a --format name or an extension (raw, aedat4, h5, ...).
bool outputFormatNamed(const std::string& name, orvane::formats::OutputFormat& format);
// The format of a file by its extension.
bool outputFormatOfPath(const std::string& path, orvane::formats::OutputFormat& format);
// lz4, zstd or none.
bool compressionNamed(const std::string& name, orvane::formats::Aedat4Compression& compression);

// The output's format by its extension unless --format named it, and a
// --compression only for AEDAT 4; false, with a message on stderr, when
// either cannot be.
bool settleOutputFormat(const std::string& output, bool formatNamed, bool compressionNamed,
                        orvane::formats::OutputFormat& format);

}  // namespace orvane_raw
