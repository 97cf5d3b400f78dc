#include "sdl/sound/StemResampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr int ZeroCrossings = 32;
constexpr int TablePhases = 512;  // table entries for each input frame
// Rates whose ratio has at most this many places between two input frames (48 and 44.1 kHz:
// 147) have each place's taps worked out once; others interpolate them from the table.
constexpr long MaxExactPlaces = 1024;
// Below the lower Nyquist frequency, so that what lies above it is filtered out.
constexpr double Cutoff = 0.95;

double Blackman(double u) {  // u in -1..1
    return 0.42 + 0.5 * std::cos(M_PI * u) + 0.08 * std::cos(2 * M_PI * u);
}

}  // namespace

StemResampler::StemResampler(long inRate, int inChannels, long outRate, int outChannels)
    : inRate_(inRate), outRate_(outRate), inChannels_(inChannels), channels_(outChannels), copy_(inRate == outRate) {
    if (copy_) return;
    // The cut-off, as a share of the input's Nyquist frequency; lower when the output's is.
    const double cutoff = Cutoff * std::min(1.0, static_cast<double>(outRate) / static_cast<double>(inRate));
    reach_ = static_cast<int>(std::ceil(ZeroCrossings / cutoff));
    phases_ = TablePhases;
    table_.resize(static_cast<size_t>(2 * reach_ * phases_ + 2));
    for (size_t i = 0; i < table_.size(); ++i) {
        const double x = static_cast<double>(i) / phases_ - reach_;  // input frames from the output's place
        const double u = x / reach_;
        const double sinc = x == 0 ? 1.0 : std::sin(M_PI * cutoff * x) / (M_PI * cutoff * x);
        table_[i] = std::abs(u) >= 1 ? 0.0f : static_cast<float>(cutoff * sinc * Blackman(u));
    }
    taps_.resize(static_cast<size_t>(2 * reach_));
    // Every output frame lies at some whole multiple of gcd / outRate past an input frame.
    const long step = std::gcd(inRate, outRate);
    if (outRate / step <= MaxExactPlaces) {
        step_ = step;
        const auto places = static_cast<size_t>(outRate / step);
        placeTaps_.resize(places * taps_.size());
        for (size_t place = 0; place < places; ++place) {
            Taps(static_cast<int64_t>(place) * step);
            std::copy(taps_.begin(), taps_.end(),
                      placeTaps_.begin() + static_cast<std::ptrdiff_t>(place * taps_.size()));
        }
    }
    // Silence before the stem's first frame, as far as the filter reaches.
    input_.assign(static_cast<size_t>(reach_) * static_cast<size_t>(channels_), 0.0f);
    inputStart_ = -reach_;
}

// The filter's taps for an output frame `remainder` / outRate_ of a frame past an input frame.
void StemResampler::Taps(int64_t remainder) {
    const double fraction = static_cast<double>(remainder) / static_cast<double>(outRate_);
    for (int k = 0; k < 2 * reach_; ++k) {
        // The tap's input frame lies (k - reach_ + 1 - fraction) frames away.
        const double place = (static_cast<double>(k - reach_ + 1) - fraction + reach_) * phases_;
        const auto index = static_cast<size_t>(place);
        const float blend = static_cast<float>(place - static_cast<double>(index));
        taps_[static_cast<size_t>(k)] = table_[index] + (table_[index + 1] - table_[index]) * blend;
    }
}

void StemResampler::Put(const float* in, int frames) {
    if (ended_ || frames <= 0) return;
    const size_t at = input_.size();
    input_.resize(at + static_cast<size_t>(frames) * static_cast<size_t>(channels_));
    float* out = input_.data() + at;
    for (int i = 0; i < frames; ++i, in += inChannels_) {
        if (channels_ == inChannels_) {
            for (int c = 0; c < channels_; ++c) *out++ = in[c];
        } else if (channels_ == 2) {
            *out++ = in[0];
            *out++ = in[0];
        } else {
            *out++ = 0.5f * (in[0] + in[1]);
        }
    }
    inputFrames_ += frames;
    Produce();
}

void StemResampler::End() {
    if (ended_) return;
    ended_ = true;
    // Silence after the end, as far as the filter reaches.
    input_.resize(input_.size() + static_cast<size_t>(reach_) * static_cast<size_t>(channels_), 0.0f);
    Produce();
}

size_t StemResampler::Get(float* out, size_t samples) {
    samples = std::min(samples, Available());
    std::copy_n(output_.begin() + static_cast<std::ptrdiff_t>(outputUsed_), samples, out);
    outputUsed_ += samples;
    // What was taken is let go of now and then, a little at a time.
    if (outputUsed_ == output_.size() || outputUsed_ > 16384) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(outputUsed_));
        outputUsed_ = 0;
    }
    return samples;
}

// Makes every output frame whose input is all there: frames that lie before the input's
// end, each with the filter's reach of input after it (silence once the stem has ended).
void StemResampler::Produce() {
    if (copy_) {
        output_.insert(output_.end(), input_.begin(), input_.end());
        input_.clear();
        return;
    }
    const auto held = static_cast<int64_t>(input_.size() / static_cast<size_t>(channels_));  // from inputStart_
    const size_t channels = static_cast<size_t>(channels_);
    const auto count = static_cast<size_t>(2 * reach_);
    while (at_ < inputFrames_ && at_ + reach_ < inputStart_ + held) {
        // Output frame at input time at_ + remainder_ / outRate_: the filter's taps around it.
        const float* taps = taps_.data();
        if (step_ > 0) {
            taps = placeTaps_.data() + static_cast<size_t>(remainder_ / step_) * count;
        } else {
            Taps(remainder_);
        }
        const float* in = input_.data() + static_cast<size_t>(at_ - reach_ + 1 - inputStart_) * channels;
        float left = 0, right = 0;
        if (channels == 2) {
            for (size_t k = 0; k < count; ++k) {
                left += taps[k] * in[2 * k];
                right += taps[k] * in[2 * k + 1];
            }
            output_.push_back(left);
            output_.push_back(right);
        } else {
            for (size_t k = 0; k < count; ++k) left += taps[k] * in[k];
            output_.push_back(left);
        }
        remainder_ += inRate_;
        at_ += remainder_ / outRate_;
        remainder_ %= outRate_;
    }
    if (ended_ && at_ >= inputFrames_) {
        input_.clear();
        return;
    }
    // Input no output frame reaches any more is let go of.
    const int64_t keepFrom = std::max(inputStart_, at_ - reach_ + 1);
    if (keepFrom - inputStart_ > 4096) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(
                                                          static_cast<size_t>(keepFrom - inputStart_) * channels));
        inputStart_ = keepFrom;
    }
}
