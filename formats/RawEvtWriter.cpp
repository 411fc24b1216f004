#include "formats/RawEvtWriter.h"

namespace orvane::formats {

bool RawEvtWriter::begin(const std::string& temporaryPath, const WriterOptions& options)
{
    if (!writer.open(temporaryPath, RawEncoding::Evt3, options.width, options.height))
        return fail(writer.error());
    return true;
}

bool RawEvtWriter::append(const Event2D* first, const Event2D* last)
{
    for (const Event2D* e = first; e != last; ++e)
        if (e->x > 2047 || e->y > 2047)
            return fail("event at (" + std::to_string(e->x) + ", " + std::to_string(e->y) +
                        ") lies beyond what EVT 3.0 can address (2047)");
    writer.write(first, last);
    return true;
}

bool RawEvtWriter::finish()
{
    if (!writer.close())
        return fail(writer.error().empty() ? "EVT 3.0 cannot express every event" : writer.error());
    return true;
}

}  // namespace orvane::formats
