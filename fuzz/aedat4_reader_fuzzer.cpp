// Fuzzes the Aedat4Reader (formats/) with arbitrary bytes: open, slices, seeks.
#include <cstdint>
#include <string>

#include "formats/Aedat4Reader.h"
#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".aedat4");
    if (!path.empty()) orvane_fuzz::exerciseFormatReader<orvane::formats::Aedat4Reader>(path);
    return 0;
}
