// The benchmarks' recordings: synthetic streams written once into the
// temporary directory and kept between runs (/tmp/orvane-bench-*.raw), so that
// every benchmark program reads the same files.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvane/driver.h"
#include "orvane/raw_writer.h"
#include "street_mix_evt3.h"
#include "synthetic_stream.h"

namespace bench {

struct Input {
    const char* name;
    orvane::RawEncoding encoding;
    double eventsPerSecond;
    double seconds;
    double meanRunLength = 0;  // 0: the generator's choice for the rate
    bool streetMix = false;    // the word mix of a real street recording (EVT 3.0)
};

// Writes the input's recording at path, 10 ms of the generator at a time: the
// street mix as the words it makes, other inputs as events through the
// recorder's writer.
inline bool writeInput(const std::string& path, const Input& in)
{
    constexpr uint64_t kChunkUs = 10000;
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = in.eventsPerSecond;
    o.seed = 11;
    o.meanRunLength = in.meanRunLength;
    const uint64_t total = uint64_t(in.seconds * 1e6);
    if (in.streetMix) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        const std::string header = orvane::makeRawHeader(orvane::RawEncoding::Evt3, 1280, 720);
        f.write(header.data(), std::streamsize(header.size()));
        orvane::testing::StreetMixEvt3 mix(o);
        std::string words;
        for (uint64_t done = 0; done < total; done += kChunkUs) {
            words.clear();
            mix.next(kChunkUs, words);
            f.write(words.data(), std::streamsize(words.size()));
        }
        return bool(f.flush());
    }
    orvane::RawFileWriter writer;
    if (!writer.open(path, in.encoding)) return false;
    orvane::testing::SyntheticStream stream(o);
    std::vector<orvane::Event2D> run;
    for (uint64_t done = 0; done < total; done += kChunkUs) {
        run.clear();
        stream.next(kChunkUs, run);
        writer.write(run);
    }
    return writer.close();
}

// Where the input's recording is kept between runs.
inline std::string inputPath(const Input& in)
{
    return (std::filesystem::temp_directory_path() / (std::string("orvane-bench-") + in.name + ".raw"))
        .string();
}

// Writes the recording unless it is already there; returns its path, or an
// empty string when it cannot be written.
inline std::string prepare(const Input& in)
{
    const std::string path = inputPath(in);
    if (std::filesystem::exists(path)) return path;
    const std::string tmp = path + ".part";
    if (!writeInput(tmp, in)) return {};
    std::filesystem::rename(tmp, path);
    return path;
}

inline const Input kDense3{"evt3-dense-100M", orvane::RawEncoding::Evt3, 100e6, 2.0};
// Dense but only about half of the events in rows.
inline const Input kDenseHalf3{"evt3-dense-half-100M", orvane::RawEncoding::Evt3, 100e6, 2.0, 1.6};
inline const Input kModerate3{"evt3-moderate-10M", orvane::RawEncoding::Evt3, 10e6, 10.0};
inline const Input kEvt2{"evt2-20M", orvane::RawEncoding::Evt2, 20e6, 5.0};
inline const Input kEvt21{"evt21-50M", orvane::RawEncoding::Evt21, 50e6, 2.0};
// About 1 GB of EVT 3.0 at 10 Mev/s.
inline const Input kLarge3{"evt3-large-1GB", orvane::RawEncoding::Evt3, 10e6, 26.0};
// The word mix of a real street recording at 10 and 100 Mev/s.
inline const Input kStreet10{"evt3-street-10M", orvane::RawEncoding::Evt3, 10e6, 10.0, 0, true};
inline const Input kStreet100{"evt3-street-100M", orvane::RawEncoding::Evt3, 100e6, 2.0, 0, true};
// A big recording: 150 s of the street mix at 10 Mev/s, about 4.2 GB.
inline const Input kStreetBig{"evt3-street-4GB", orvane::RawEncoding::Evt3, 10e6, 150.0, 0, true};
// The word mix of a real street recording at 100 Mev/s for 10 s (about
// 2.8 GB): long enough for frames of 3.3 s at 100x.
inline const Input kStreet100Long{"evt3-street-100M-10s", orvane::RawEncoding::Evt3, 100e6, 10.0, 0, true};

}  // namespace bench
