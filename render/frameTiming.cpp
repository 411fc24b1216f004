/*
 * Turns speeds to and from text and derives each frame's recording span and accumulation window.
 * parseSpeed builds exact ratios from typed text, speedLabel prints them back, and frameSpanUs and
 * accumulationUs turn a ratio and a frame period into microseconds.
 */
#include "render/frameTiming.h"

#include <cstdlib>
#include <limits>

namespace render {

std::string speedLabel(Speed speed)
{
    if (speed.denominator == 1) {
        return std::to_string(speed.numerator) + "x";
    }
    if (speed.numerator == 1) {
        return "1/" + std::to_string(speed.denominator) + "x";
    }
    return std::to_string(speed.numerator) + "/" + std::to_string(speed.denominator) + "x";
}

namespace {

bool parseCount(const std::string& text, uint32_t& value)
{
    // At most nine digits keeps the value within uint32_t, so the cast loses nothing; zero is then
    // rejected by the return.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = static_cast<uint32_t>(std::stoul(text));
    return value > 0;
}

}  // namespace

bool parseSpeed(const std::string& input, Speed& speed)
{
    std::string text = input;
    if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
        text.pop_back();
    }
    const size_t slash = text.find('/');
    // A ratio is kept unreduced as typed, so "2/4" stays 2 over 4, and any dot around the slash
    // fails in parseCount.
    if (slash != std::string::npos) {
        Speed parsed;
        if (!parseCount(text.substr(0, slash), parsed.numerator) ||
            !parseCount(text.substr(slash + 1), parsed.denominator)) {
            return false;
        }
        speed = parsed;
        return true;
    }
    // A decimal: whole part and up to six decimals, as an exact ratio.
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    if ((whole.empty() && fraction.empty()) || fraction.size() > 6 || whole.size() > 6 ||
        whole.find_first_not_of("0123456789") != std::string::npos ||
        fraction.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // One factor of ten per decimal: "0.25" gives 25 over 100.
    uint32_t denominator = 1;
    for (size_t i = 0; i < fraction.size(); ++i) {
        denominator *= 10;
    }
    const uint64_t numerator = (whole.empty() ? 0 : std::stoull(whole)) * denominator +
                               (fraction.empty() ? 0 : std::stoull(fraction));
    // Six whole digits and six decimals reach about 10^12, hence the bound check before the casts
    // below.
    if (numerator == 0 || numerator > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    // Reduce by common factors of ten and two so labels stay readable.
    uint64_t n = numerator;
    uint64_t d = denominator;
    // 25/100 becomes 5/20 and then 1/4 by the factor 5; "2.50" gives 250/100, then 125/50 by 2,
    // then 5/2 by 5.
    for (uint64_t f : {2u, 5u}) {
        while (n % f == 0 && d % f == 0) {
            n /= f;
            d /= f;
        }
    }
    speed = Speed{static_cast<uint32_t>(n), static_cast<uint32_t>(d)};
    return true;
}

uint64_t frameSpanUs(uint64_t periodUs, Speed speed)
{
    // Integer division truncates: 33333 us at 1/1000x gives 33 us, and a result of 0 is raised to
    // 1 so every frame advances.
    const uint64_t span = periodUs * speed.numerator / speed.denominator;
    return span == 0 ? 1 : span;
}

std::string accumulationLabel(uint64_t setting)
{
    if (setting == kAutoAccumulation) {
        return "auto";
    }
    // The remainder 333 catches the one-frame setting: 33333 reads "33 ms", 5000 "5 ms", 100 "100
    // us".
    if (setting >= 1000 && (setting % 1000 == 0 || setting % 1000 == 333)) {
        return std::to_string(setting / 1000) + " ms";
    }
    return std::to_string(setting) + " us";
}

uint64_t accumulationUs(uint64_t setting, uint64_t periodUs, Speed speed)
{
    if (setting != kAutoAccumulation) {
        return setting;
    }
    // At 4x with a 33333 us period the span is 133332 us, while the auto window stays 33333 us.
    return speed.isFast() ? periodUs : frameSpanUs(periodUs, speed);
}

}  // namespace render
