// Fuzzes the Hdf5Reader (formats/) with arbitrary bytes: open, slices, seeks.
#include <cstdint>
#include <string>

#include "formats/Hdf5Reader.h"
#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".hdf5");
    if (!path.empty()) orvane_fuzz::exerciseFormatReader<orvane::formats::Hdf5Reader>(path);
    return 0;
}
