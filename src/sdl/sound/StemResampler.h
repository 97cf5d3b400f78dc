// A stem's samples converted to the sound device's rate and channels as they are decoded.
//
// SDL's own audio stream places each chunk it is given on a grid of its own, so that what
// comes out depends on how the samples were cut up, and between 48 and 44.1 kHz it drifts
// (by most of a second over ten minutes when fed a buffer at a time): stems played together
// would part. This one places output frame n exactly at input time n * inRate / outRate, in
// whole numbers, whatever the chunks: the same samples as the file converted in one go,
// in step with the file to the end. A windowed sinc (Blackman window, 32 zero crossings,
// cut off a little below the lower of the two Nyquist frequencies), its taps interpolated
// from a table. Equal rates copy the samples as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StemResampler {
public:
    // Rates within the stems' bounds; channels 1 or 2 (mono is doubled, stereo averaged).
    StemResampler(long inRate, int inChannels, long outRate, int outChannels);

    // Takes `frames` frames (interleaved) more of the stem.
    void Put(const float* in, int frames);
    // The stem has ended: its last frames are followed by silence for the filter's reach, and
    // the output ends where the input's time does.
    void End();
    // Output samples ready (whole frames).
    size_t Available() const { return output_.size() - outputUsed_; }
    // Takes up to `samples` of them; returns how many it took.
    size_t Get(float* out, size_t samples);

private:
    void Produce();
    void Taps(int64_t remainder);

    long inRate_, outRate_;
    int inChannels_, channels_;
    bool copy_;                     // equal rates
    int reach_ = 0;                 // input frames on each side of an output frame that the filter takes
    int phases_ = 0;                // table entries for each input frame
    std::vector<float> table_;      // the filter from -reach_ to +reach_ input frames
    std::vector<float> taps_;       // one output frame's weights
    long step_ = 0;                 // when output frames lie at whole multiples of step_ / outRate_
    std::vector<float> placeTaps_;  // past an input frame: the taps for each of those places

    std::vector<float> input_;  // input frames from inputStart_ on, in the output's channels
    int64_t inputStart_ = 0;
    int64_t inputFrames_ = 0;  // taken so far
    bool ended_ = false;
    // The next output frame's place in the input: frame `at` and `remainder` / outRate_ of one.
    int64_t at_ = 0;
    int64_t remainder_ = 0;
    std::vector<float> output_;
    size_t outputUsed_ = 0;
};
