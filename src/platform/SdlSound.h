// Sound through SDL2_mixer: the three effects, MIDI music and MP3 music. SdlPlatform
// plays the game's sound through one of these; tools that need the game's own sound
// path (rendering a tune exactly as the player hears it) use it on its own.
#pragma once

#include <map>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

class SdlSound {
public:
    // Opens the sound device. Without one the game still runs, silently (Available()
    // is then false and every call does nothing).
    SdlSound();
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    bool Available() const { return audio_; }
    // True while MIDI or MP3 music is playing.
    bool MusicPlaying() const;

    void PlayEffect(const std::string& path);
    void PlayMidi(const std::string& path);
    void Mp3Init();
    bool Mp3Open(const std::string& path);
    int Mp3LastError() const { return mp3Error_; }
    void Mp3Play();
    void Mp3SetVolume(int left, int right);
    void Mp3Stop();
    void Mp3Free();

private:
    bool audio_ = false;
    std::map<std::string, Mix_Chunk*> effects_;
    _Mix_Music* midi_ = nullptr;
    Mix_Chunk* mp3_ = nullptr;
    int mp3Error_ = 0;
};
