/*
 * Gives RawEventStreamFormat a default word size of zero bits.
 */
#include "orvane/driver.h"

namespace orvane {

RawEventStreamFormat::RawEventStreamFormat() : wordSizeBits(0) {}

}  // namespace orvane
