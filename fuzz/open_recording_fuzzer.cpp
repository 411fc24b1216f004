// Fuzzes openRecording (formats/): detection by content, then whichever
// reader it picks, over arbitrary bytes.
#include <cstdint>
#include <string>

#include "formats_fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = orvane_fuzz::inputFile(data, size, ".rec");
    if (!path.empty()) orvane_fuzz::exerciseOpenRecording(path);
    return 0;
}
