// Fuzzes the DatReader (formats/) with arbitrary bytes: open, slices, seeks.
#include <cstdint>
#include <string>

#include "formats/DatReader.h"
#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".dat");
    if (!path.empty()) orvane_fuzz::exerciseFormatReader<orvane::formats::DatReader>(path);
    return 0;
}
