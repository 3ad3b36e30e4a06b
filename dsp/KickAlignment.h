#pragma once

#include <array>
#include <string>

// Where a track's kicks fall against the beat grid: each kick is taken at its song
// position and tempo, its distance to the nearest beat turned into milliseconds, and the
// median of those distances is the offset that moves a grid-locked pump onto the kicks
// (positive: the kicks come late, so the pump must move later).
//
// The spread is the median distance of the kicks' offsets from that median: one odd
// kick (a fill, a detection on something else) moves neither number much, while kicks
// that fall all over the beat give a wide spread, and then the measurement is refused,
// as it is with too few kicks to go on.
//
// Fixed storage: adding kicks never allocates, so a recorder may fill one on any thread.
class KickAlignment
{
public:
    static constexpr int capacity = 512;
    static constexpr int minimumKicks = 4;
    static constexpr double maximumSpreadMs = 10.0;

    enum class Verdict
    {
        aligned,
        tooFewKicks,
        scattered
    };

    struct Result
    {
        Verdict verdict = Verdict::tooFewKicks;
        int numKicks = 0;
        double offsetMs = 0.0; // the median offset; 0 when there were no kicks
        double spreadMs = 0.0;

        bool isAligned() const noexcept { return verdict == Verdict::aligned; }
    };

    void clear() noexcept { count = 0; }

    // A kick heard at song position `ppq` (in quarter notes) while the tempo was `bpm`.
    // Kicks past the capacity, and any at a tempo or position that is not a finite
    // number, are left out.
    void addKick (double ppq, double bpm) noexcept;

    int numKicks() const noexcept { return count; }

    Result measure() const noexcept;

    // "+12.0 ms, spread 1.5 ms", or why nothing was set: "Only 2 kicks found (4 needed)",
    // "Kicks scatter 14.2 ms (10 allowed)".
    static std::string describe (const Result& result);
    // The offset alone, signed, one decimal: "+12.0 ms".
    static std::string formatOffset (double milliseconds);

private:
    std::array<double, capacity> offsets {};
    int count = 0;
};
