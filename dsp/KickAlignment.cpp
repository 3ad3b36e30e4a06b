/*
 * Turns kicks into millisecond distances from the nearest beat, then sums them up as a median
 * offset, a spread and a verdict. Kicks gather in a fixed array, and measuring works on a copy, so
 * more kicks can be added and measured again. The text functions work from a finished result
 * alone.
 */
#include "dsp/KickAlignment.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// The median of the first `count` values, which it reorders.
double medianOf (double* values, int count) noexcept
{
    // Needs at least one value: the even case would otherwise read from an empty range.
    const auto middle = values + count / 2;
    std::nth_element (values, middle, values + count);

    if (count % 2 != 0)
        return *middle;

    // The even case: the mean of the two middle values, the lower one the largest below.
    const auto lower = *std::max_element (values, middle);
    return (lower + *middle) / 2.0;
}
} // namespace

void KickAlignment::addKick (double ppq, double bpm) noexcept
{
    if (count >= capacity || ! std::isfinite (ppq) || ! std::isfinite (bpm) || bpm <= 0.0)
        return;

    // Lies within half a beat either way: 5.02 at 120 bpm gives 0.02 * 500 = 10 ms late, 4.98
    // gives 10 ms early.
    const auto beatsFromNearest = ppq - std::round (ppq);
    offsets[(size_t) count++] = beatsFromNearest * 60000.0 / bpm;
}

KickAlignment::Result KickAlignment::measure() const noexcept
{
    Result result;
    result.numKicks = count;

    if (count == 0)
        return result;

    // The median reorders its input, and the offsets are needed again for the spread.
    auto sorted = offsets;
    result.offsetMs = medianOf (sorted.data(), count);

    for (int i = 0; i < count; ++i)
        sorted[(size_t) i] = std::abs (offsets[(size_t) i] - result.offsetMs);

    result.spreadMs = medianOf (sorted.data(), count);

    // Too few kicks outranks scatter; the numbers stay filled in whatever the verdict.
    if (count < minimumKicks)
        result.verdict = Verdict::tooFewKicks;
    else if (result.spreadMs > maximumSpreadMs)
        result.verdict = Verdict::scattered;
    else
        result.verdict = Verdict::aligned;

    return result;
}

std::string KickAlignment::formatOffset (double milliseconds)
{
    // -0.04 rounds to "0.0", which must not read as "-0.0".
    const auto rounded = std::round (milliseconds * 10.0) / 10.0;
    char text[32];
    // Negative zero is not below 0.0, so it gets the plus, and the absolute value drops its own
    // sign.
    std::snprintf (text, sizeof (text), "%s%.1f ms", rounded < 0.0 ? "-" : "+", std::abs (rounded));
    return text;
}

std::string KickAlignment::describe (const Result& result)
{
    char text[96];

    switch (result.verdict)
    {
        case Verdict::aligned:
            std::snprintf (text, sizeof (text), "%s, spread %.1f ms", formatOffset (result.offsetMs).c_str(), result.spreadMs);
            break;
        case Verdict::tooFewKicks:
            std::snprintf (text, sizeof (text), "Only %d kick%s found (%d needed)", result.numKicks,
                           result.numKicks == 1 ? "" : "s", minimumKicks);
            break;
        case Verdict::scattered:
            std::snprintf (text, sizeof (text), "Kicks scatter %.1f ms (%.0f allowed)", result.spreadMs, maximumSpreadMs);
            break;
    }

    return text;
}
