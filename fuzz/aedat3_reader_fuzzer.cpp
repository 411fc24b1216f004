// Fuzzes the Aedat3Reader (formats/) with arbitrary bytes: open, slices, seeks.
#include <cstdint>
#include <string>

#include "formats/Aedat3Reader.h"
#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".aedat");
    if (!path.empty()) orvane_fuzz::exerciseFormatReader<orvane::formats::Aedat3Reader>(path);
    return 0;
}
