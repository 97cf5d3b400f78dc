#include "sdl/sound/SoundPieces.h"

#include <cstdio>
#include <mutex>
#include <set>

namespace {

// Giving a piece's synthesizer its soundfonts back makes fluidsynth look for every
// channel's instrument again, and warn for each that it no longer finds: noise, not news.
thread_local bool givingFontsBack = false;

// The messages already written for the current piece; a few dozen different ones at most.
constexpr size_t MaxMessagesPerPiece = 32;
std::mutex messagesMutex;
std::set<std::string> messagesWritten;
bool moreMessagesNoted = false;

void LogMessage(int level, const char* message, void* data) {
    if (givingFontsBack || !message) return;
    std::lock_guard lock(messagesMutex);
    if (messagesWritten.size() >= MaxMessagesPerPiece) {
        if (!moreMessagesNoted) std::fprintf(stderr, "fluidsynth: further messages for this music not shown\n");
        moreMessagesNoted = true;
        return;
    }
    if (messagesWritten.insert(message).second) fluid_default_log_function(level, message, data);
}

}  // namespace

void FilterSynthMessages() {
    for (const int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO})
        fluid_set_log_function(level, &LogMessage, nullptr);
}

void NewPieceForSynthMessages() {
    std::lock_guard lock(messagesMutex);
    messagesWritten.clear();
    moreMessagesNoted = false;
}

SdlSound::Piece::~Piece() {
    if (player) delete_fluid_player(player);
    if (carrier) delete_fluid_midi_event(carrier);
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
