// Fuzzes the NpyReader (formats/) with arbitrary bytes: open, slices, seeks.
#include <cstdint>
#include <string>

#include "formats/NpyReader.h"
#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".npy");
    if (!path.empty()) orvane_fuzz::exerciseFormatReader<orvane::formats::NpyReader>(path);
    return 0;
}
