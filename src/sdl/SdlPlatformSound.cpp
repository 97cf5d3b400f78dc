// The platform's sound: every call handed to the game's own sound path (sdl/sound/), which
// is absent when the machine has no sound device.
#include "sdl/SdlPlatform.h"
#include "sdl/sound/SdlSound.h"

// Reports whether the sound object found a device; this and every method below dereference sound_
// with no null check, so it must be set whenever they are called.
bool SdlPlatform::HasAudio() const {
    return sound_->Available();
}

void SdlPlatform::PlayEffect(const std::string& path) {
    sound_->PlayEffect(path);
}

void SdlPlatform::PlayMidi(const std::string& path) {
    sound_->PlayMidi(path);
}

void SdlPlatform::Mp3Init() {
    sound_->Mp3Init();
}

bool SdlPlatform::Mp3Open(const std::string& path) {
    return sound_->Mp3Open(path);
}

int SdlPlatform::Mp3LastError() {
    return sound_->Mp3LastError();
}

void SdlPlatform::Mp3Play() {
    sound_->Mp3Play();
}

void SdlPlatform::Mp3SetVolume(int left, int right) {
    sound_->Mp3SetVolume(left, right);
}

void SdlPlatform::Mp3Stop() {
    sound_->Mp3Stop();
}

void SdlPlatform::Mp3Free() {
    sound_->Mp3Free();
}

// The start tick goes to the sound object unchanged, with no check or conversion here.
void SdlPlatform::PrepareMusic(const std::string& path, uint32_t startTick) {
    sound_->PrepareMusic(path, startTick);
}

uint32_t SdlPlatform::MusicStartTick() {
    return sound_->MusicStartTick();
}

// All the stem paths go over in one call with one start tick shared by them all; StemsReady then
// asks the same object about them.
void SdlPlatform::PrepareStems(const std::vector<std::string>& paths, uint32_t startTick) {
    sound_->PrepareStems(paths, startTick);
}

StemsReport SdlPlatform::StemsReady() {
    return sound_->StemsReady();
}

void SdlPlatform::StemsSetVolume(int percent) {
    sound_->StemsSetVolume(percent);
}

void SdlPlatform::StemsStop() {
    sound_->StemsStop();
}
