#include "records/ProductTexts.h"

const std::array<SongTexts, 8> NormalSongTexts = {{
    {"Morning Avenue", "POP", "Song Writer A", "A bright walk to start."},
    {"Old Iron Waltz", "WALTZ", "Song Writer B", "Slow steps, heavy gears."},
    {"City Transit Chase", "TECHNO", "Song Writer A", "Catch the last train!"},
    {"Winter Sky", "BALLAD", "Song Writer B", "Cold air, clear stars."},
    {"Midnight Highway", "ROCK", "Song Writer A", "Full speed after dark."},
    {"Across Indigo Air", "TRANCE", "Song Writer B", "Float over the clouds."},
    {"Orbit of Cobalt", "SPACE", "Song Writer A", "Round and round we go."},
    {"Under the Moon", "FINALE", "Song Writer B", "The last and hardest one."},
}};

const std::array<std::string, 6> CreditNames = {
    "Lead Developer", "Lead Developer", "Guest Composer", "Lead Developer", "Guest Artist", "Guest Painter",
};
