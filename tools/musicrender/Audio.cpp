#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <complex>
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

namespace {

// Magnitudes of one windowed frame, by a plain radix-2 FFT.
void Spectrum(const std::vector<double>& frame, std::vector<double>& magnitude) {
    const size_t n = frame.size();
    std::vector<std::complex<double>> a(frame.begin(), frame.end());
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
    magnitude.resize(n / 2);
    for (size_t k = 0; k < n / 2; ++k) magnitude[k] = std::log1p(100.0 * std::abs(a[k]));
}

}  // namespace

std::vector<double> Onsets(const Pcm& pcm) {
    const size_t frames = pcm.Frames();
    std::vector<double> mono(frames), d(frames, 0.0);
    for (size_t f = 0; f < frames; ++f) {
        mono[f] = (pcm.samples[2 * f] + pcm.samples[2 * f + 1]) / 65536.0;
        d[f] = f ? mono[f] - mono[f - 1] : 0.0;
    }
    // 1. Where new sound comes in: the spectral flux of 512-sample frames every 64 samples
    //    (log magnitudes, rises only, against the frame two hops back, each bin compared
    //    with the loudest of its neighbours so vibrato does not count).
    constexpr size_t Size = 512, Hop = 64, Lag = 2;
    std::vector<double> window(Size);
    for (size_t k = 0; k < Size; ++k) window[k] = 0.5 - 0.5 * std::cos(2.0 * M_PI * k / Size);
    const size_t hops = frames > Size ? (frames - Size) / Hop + 1 : 0;
    std::vector<std::vector<double>> spectra(hops);
    std::vector<double> frame(Size);
    for (size_t h = 0; h < hops; ++h) {
        for (size_t k = 0; k < Size; ++k) frame[k] = mono[h * Hop + k] * window[k];
        Spectrum(frame, spectra[h]);
    }
    std::vector<double> flux(hops, 0.0);
    for (size_t h = Lag; h < hops; ++h) {
        const auto& now = spectra[h];
        const auto& before = spectra[h - Lag];
        for (size_t k = 1; k + 1 < now.size(); ++k) {
            const double ref = std::max({before[k - 1], before[k], before[k + 1]});
            flux[h] += std::max(0.0, now[k] - ref);
        }
    }
    // 2. Peaks of the flux that stand out of its surroundings (±40 ms) and are the
    //    highest within ±15 ms, at least 20 ms apart.
    const auto around = static_cast<size_t>(0.040 * pcm.rate / Hop);
    const auto local = static_cast<size_t>(0.015 * pcm.rate / Hop);
    std::vector<size_t> peaks;
    for (size_t h = 0; h < hops; ++h) {
        const size_t a = h > around ? h - around : 0, b = std::min(hops, h + around + 1);
        double mean = 0;
        for (size_t k = a; k < b; ++k) mean += flux[k];
        mean /= static_cast<double>(b - a);
        if (flux[h] < 1.4 * mean + 2.0) continue;
        bool highest = true;
        for (size_t k = h > local ? h - local : 0; k < std::min(hops, h + local + 1) && highest; ++k)
            highest = flux[k] < flux[h] || (flux[k] == flux[h] && k >= h);
        if (highest && (peaks.empty() || (h - peaks.back()) * Hop >= static_cast<size_t>(0.020 * pcm.rate)))
            peaks.push_back(h);
    }
    // 3. The moment each sound starts: in the high-passed signal, the 32-sample slice before
    //    the flux peak that rises most over the 5 ms before it, then the first sample of it
    //    (or of the slice before) that stands out of that background.
    constexpr size_t Slice = 32;
    const auto back = static_cast<size_t>(0.005 * pcm.rate / Slice);
    const auto energy = [&](size_t from) {
        double e = 0;
        for (size_t k = from; k < from + Slice && k < frames; ++k) e += d[k] * d[k];
        return e;
    };
    std::vector<double> onsets;
    for (size_t h : peaks) {
        // The flux rises while the onset crosses the frame's leading half: look from one
        // frame before the peak frame's end back to its start.
        const size_t end = h * Hop + Size;
        const size_t begin = end > Size + Size / 2 ? end - Size - Size / 2 : 0;
        size_t best = begin;
        double bestRatio = 0;
        for (size_t s = begin + back * Slice; s + Slice <= std::min(end, frames); s += Slice / 4) {
            double background = 0;
            for (size_t k = 1; k <= back; ++k) background += energy(s - k * Slice);
            background = background / back + 1e-12;
            const double ratio = energy(s) / background;
            if (ratio > bestRatio) bestRatio = ratio, best = s;
        }
        double background = 0;
        for (size_t k = 1; k <= back && best >= k * Slice; ++k) background += energy(best - k * Slice);
        const double level = std::sqrt(background / (back * Slice)) + 1e-9;
        size_t first = best;
        while (first < best + Slice && std::abs(d[first]) < 3.0 * level) ++first;
        if (first == best + Slice) first = best;
        onsets.push_back(1000.0 * static_cast<double>(first) / pcm.rate);
    }
    std::sort(onsets.begin(), onsets.end());
    return onsets;
}
