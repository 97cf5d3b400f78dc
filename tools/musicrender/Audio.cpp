#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One second-order section, direct form I.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The two stages of the K-weighting filter for any sample rate: a high shelf of about
// +4 dB above 1.5 kHz and a high-pass near 38 Hz (the analog prototypes of BS.1770).
Biquad Shelf(double rate) {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(M_PI * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Biquad HighPass(double rate) {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(M_PI * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

double Lufs(double meanSquare) {
    return -0.691 + 10.0 * std::log10(meanSquare);
}

}  // namespace

double IntegratedLoudness(const Pcm& pcm, size_t from, size_t to) {
    const size_t frames = pcm.Frames();
    if (to == 0 || to > frames) to = frames;
    if (from >= to) return -std::numeric_limits<double>::infinity();
    // K-weighted energy of every 100 ms quarter-block, both channels summed.
    const auto quarter = static_cast<size_t>(pcm.rate / 10);
    std::vector<double> quarters;
    Biquad shelf[2] = {Shelf(pcm.rate), Shelf(pcm.rate)};
    Biquad pass[2] = {HighPass(pcm.rate), HighPass(pcm.rate)};
    double sum = 0;
    size_t in = 0;
    for (size_t f = from; f < to; ++f) {
        for (int c = 0; c < 2; ++c) {
            const double x = pcm.samples[2 * f + static_cast<size_t>(c)] / 32768.0;
            const double y = pass[c](shelf[c](x));
            sum += y * y;
        }
        if (++in == quarter) {
            quarters.push_back(sum);
            sum = 0;
            in = 0;
        }
    }
    std::vector<double> blocks;  // mean square of each 400 ms block
    for (size_t q = 3; q < quarters.size(); ++q)
        blocks.push_back((quarters[q - 3] + quarters[q - 2] + quarters[q - 1] + quarters[q]) / (4.0 * quarter));
    const auto gatedMean = [&](double gate) {
        double total = 0;
        size_t n = 0;
        for (double z : blocks)
            if (z > 0 && Lufs(z) > gate) total += z, ++n;
        return n ? total / n : 0.0;
    };
    const double absolute = gatedMean(-70.0);
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    const double relative = gatedMean(Lufs(absolute) - 10.0);
    return relative > 0 ? Lufs(relative) : -std::numeric_limits<double>::infinity();
}

double PeakDbfs(const Pcm& pcm) {
    int peak = 0;
    for (int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak ? 20.0 * std::log10(peak / 32768.0) : -std::numeric_limits<double>::infinity();
}

long ClippedSamples(const Pcm& pcm) {
    return std::count_if(pcm.samples.begin(), pcm.samples.end(), [](int16_t s) { return s == 32767 || s == -32768; });
}

std::vector<double> Onsets(const Pcm& pcm) {
    const size_t frames = pcm.Frames();
    // First difference of the mono mix: the high end, where attacks show first.
    std::vector<double> d(frames, 0.0);
    double previous = 0;
    for (size_t f = 0; f < frames; ++f) {
        const double m = (pcm.samples[2 * f] + pcm.samples[2 * f + 1]) / 65536.0;
        d[f] = m - previous;
        previous = m;
    }
    constexpr size_t Slice = 32;
    const size_t slices = frames / Slice;
    std::vector<double> energy(slices, 0.0);
    for (size_t s = 0; s < slices; ++s)
        for (size_t k = 0; k < Slice; ++k) energy[s] += d[s * Slice + k] * d[s * Slice + k];

    const auto history = static_cast<size_t>(0.030 * pcm.rate / Slice);  // 30 ms
    const auto quiet = static_cast<size_t>(0.020 * pcm.rate / Slice);    // onsets at least 20 ms apart
    const double floor = Slice * std::pow(10.0, -70.0 / 10.0);           // about -70 dBFS
    std::vector<double> onsets;
    size_t last = 0;
    bool any = false;
    double running = 0;
    for (size_t s = 0; s < slices; ++s) {
        if (s >= 2) running += energy[s - 2];
        if (s >= history + 2) running -= energy[s - history - 2];
        const double background = running / static_cast<double>(std::min(history, s >= 2 ? s - 1 : 1));
        const bool rise = energy[s] > floor && energy[s] > 4.0 * background && energy[s] > 1.5 * energy[s - (s > 0)];
        if (!rise || (any && s - last < quiet)) continue;
        // The first sample of this slice or the one before that stands well out of the
        // background's level.
        const double level = std::sqrt(std::max(background, floor) / Slice);
        size_t first = (s > 0 ? s - 1 : s) * Slice;
        const size_t end = (s + 1) * Slice;
        while (first < end && std::abs(d[first]) < 3.0 * level) ++first;
        onsets.push_back(1000.0 * static_cast<double>(first) / pcm.rate);
        last = s;
        any = true;
    }
    return onsets;
}
