#include "sdl/sound/SoundPieces.h"

namespace {

// Giving a piece's synthesizer its soundfonts back makes fluidsynth look for every
// channel's instrument again, and warn for each that it no longer finds: noise, not news.
thread_local bool givingFontsBack = false;

void LogWarning(int level, const char* message, void* data) {
    if (!givingFontsBack) fluid_default_log_function(level, message, data);
}

}  // namespace

void FilterSynthWarnings() {
    fluid_set_log_function(FLUID_WARN, &LogWarning, nullptr);
}

SdlSound::Piece::~Piece() {
    if (player) delete_fluid_player(player);
    if (synth) {
        givingFontsBack = true;
        for (fluid_sfont_t* font : sharedFonts) fluid_synth_remove_sfont(synth, font);
        givingFontsBack = false;
        delete_fluid_synth(synth);
    }
    if (settings) delete_fluid_settings(settings);
    if (decoder) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
    }
    if (converter) SDL_FreeAudioStream(converter);
}
