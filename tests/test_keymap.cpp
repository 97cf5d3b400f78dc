// The keyboard and the controllers as the game reads them: a lane is the key that types
// its letter in the player's layout (the key's place stands in only on layouts without
// Latin letters), a controller's button is a lane while a song plays and a menu button
// otherwise, and a plain joystick's buttons are lanes by number.
#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include "platform/InputLatches.h"
#include "settings/InputMap.h"

namespace {
constexpr int GameKeyEscape = GameKeyLeave;
int GameKeyOf(int32_t keycode, int scancode) {
    return GameKeyOfKey(PlayerSettings{}, keycode, scancode);
}
}  // namespace

TEST(KeyMap, LanesFollowTheLettersOfTheLayout) {
    struct Case {
        const char* layout;
        int32_t keycode;  // what the key types
        int scancode;     // where it sits (US names)
        int game;         // lane 0..4, GameKeyEscape, or -1
    };
    const Case cases[] = {
        {"US", SDLK_z, SDL_SCANCODE_Z, 0},
        {"US", SDLK_b, SDL_SCANCODE_B, 4},
        {"US", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, GameKeyEscape},
        {"US", SDLK_RETURN, SDL_SCANCODE_RETURN, -1},
        {"US", SDLK_F11, SDL_SCANCODE_F11, -1},
        // QWERTZ: Z and Y swap places; the key labelled Y is no lane.
        {"German", SDLK_z, SDL_SCANCODE_Y, 0},
        {"German", SDLK_y, SDL_SCANCODE_Z, -1},
        {"German", SDLK_x, SDL_SCANCODE_X, 1},
        // AZERTY: Z sits where W is on a US keyboard, W where Z is.
        {"French", SDLK_z, SDL_SCANCODE_W, 0},
        {"French", SDLK_w, SDL_SCANCODE_Z, -1},
        {"French", SDLK_v, SDL_SCANCODE_V, 3},
        // Dvorak: the letters are elsewhere, and the punctuation at Z's place is no lane.
        {"Dvorak", SDLK_SEMICOLON, SDL_SCANCODE_Z, -1},
        {"Dvorak", SDLK_x, SDL_SCANCODE_B, 1},
        {"Dvorak", SDLK_c, SDL_SCANCODE_I, 2},
        // An accented Latin letter does not make a layout foreign.
        {"Latin with accents", 0xE9 /* é */, SDL_SCANCODE_Z, -1},
        // No Latin letters: the keys in the places of Z X C V B.
        {"Russian", 0x44F /* я */, SDL_SCANCODE_Z, 0},
        {"Russian", 0x447 /* ч */, SDL_SCANCODE_X, 1},
        {"Russian", 0x441 /* с */, SDL_SCANCODE_C, 2},
        {"Russian", 0x43C /* м */, SDL_SCANCODE_V, 3},
        {"Russian", 0x438 /* и */, SDL_SCANCODE_B, 4},
        {"Russian", 0x444 /* ф */, SDL_SCANCODE_A, -1},
        {"Russian", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, GameKeyEscape},
        {"Greek", 0x3B6 /* ζ */, SDL_SCANCODE_Z, 0},
        {"Greek", 0x3B2 /* β */, SDL_SCANCODE_B, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GameKeyOf(c.keycode, c.scancode), c.game)
            << c.layout << ": key code " << std::hex << c.keycode << " at scan code " << std::dec << c.scancode;
}

TEST(KeyMap, KeysOfTheSettingsTakeTheLanes) {
    std::vector<SettingsProblem> problems;
    const PlayerSettings settings = ParseSettings("lane1-key = A\nlane2-key = S\nlane5-key = Space\n", problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_a, SDL_SCANCODE_A), 0);
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_s, SDL_SCANCODE_S), 1);
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_c, SDL_SCANCODE_C), 2);  // not named: stays
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_SPACE, SDL_SCANCODE_SPACE), 4);
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_z, SDL_SCANCODE_Z), NoGameKey);  // Z gave its lane away
    EXPECT_EQ(GameKeyOfKey(settings, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE), GameKeyLeave);
    // On a Russian layout the key at A's place stands in for A.
    EXPECT_EQ(GameKeyOfKey(settings, 0x444 /* ф */, SDL_SCANCODE_A), 0);
    EXPECT_EQ(GameKeyOfKey(settings, 0x44F /* я */, SDL_SCANCODE_Z), NoGameKey);
}

TEST(KeyMap, ControllerButtonsAreLanesInASongAndMenuButtonsElsewhere) {
    const PlayerSettings pad;
    struct Case {
        int button;
        int inSong;
        int onMenus;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0, 1},   // lane 1; previous
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 1, 1},     // lane 2; previous
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 2, 2},  // lane 3; next
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, NoGameKey, 2},
        {SDL_CONTROLLER_BUTTON_A, 3, 3},  // south: lane 4; decide
        {SDL_CONTROLLER_BUTTON_B, 4, 0},  // east: lane 5; back
        {SDL_CONTROLLER_BUTTON_START, NoGameKey, 3},
        {SDL_CONTROLLER_BUTTON_BACK, GameKeyLeave, GameKeyLeave},
        {SDL_CONTROLLER_BUTTON_Y, NoGameKey, 4},  // north: the menus' fifth key (B)
        {SDL_CONTROLLER_BUTTON_X, NoGameKey, NoGameKey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameKeyOfButton(pad, c.button, true), c.inSong) << ButtonName(c.button);
        EXPECT_EQ(GameKeyOfButton(pad, c.button, false), c.onMenus) << ButtonName(c.button);
    }
    // A lane button of the player's that is no menu button is its lane's key on the menus.
    std::vector<SettingsProblem> problems;
    const PlayerSettings shoulders =
        ParseSettings("lane4-button = leftshoulder\nlane5-button = rightshoulder", problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(GameKeyOfButton(shoulders, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false), 3);
    EXPECT_EQ(GameKeyOfButton(shoulders, SDL_CONTROLLER_BUTTON_A, true), NoGameKey);
    // North made a lane button is that lane's key on the menus too.
    const PlayerSettings north = ParseSettings("lane2-button = north", problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(GameKeyOfButton(north, SDL_CONTROLLER_BUTTON_Y, false), 1);
}

TEST(KeyMap, JoystickButtonsByNumber) {
    std::vector<SettingsProblem> problems;
    const PlayerSettings mat = ParseSettings("lane1-joystick = 6\nlane3-joystick = 0\nleave-joystick = 9", problems);
    ASSERT_TRUE(problems.empty());
    EXPECT_EQ(GameKeyOfJoystickButton(mat, 6), 0);
    EXPECT_EQ(GameKeyOfJoystickButton(mat, 1), 1);  // default
    EXPECT_EQ(GameKeyOfJoystickButton(mat, 0), 2);
    EXPECT_EQ(GameKeyOfJoystickButton(mat, 2), NoGameKey);  // lane 3's default, given up
    EXPECT_EQ(GameKeyOfJoystickButton(mat, 9), GameKeyLeave);
}

TEST(InputLatches, AKeyIsDownWhileAnySourceHoldsItAndATapIsSeenOnce) {
    InputLatches latches;
    // A tap between two queries: seen once.
    latches.Press(InputLatches::Keyboard, 29, 0);
    latches.Release(InputLatches::Keyboard, 29);
    EXPECT_TRUE(latches.Query(0));
    EXPECT_FALSE(latches.Query(0));
    // Keyboard and pad on the same lane: up only when both are up.
    latches.Press(InputLatches::Keyboard, 29, 0);
    latches.Press(3, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);
    latches.Release(InputLatches::Keyboard, 29);
    EXPECT_TRUE(latches.Query(0));
    // Unplugging the pad lets its buttons go, and leaves the keyboard's alone.
    latches.Press(InputLatches::Keyboard, 27, 2);
    latches.ReleaseDevice(3);
    EXPECT_FALSE(latches.Query(0));
    EXPECT_TRUE(latches.Held(2));
    // A button's release lets go of the key it made, whatever it would make now.
    latches.Press(4, SDL_CONTROLLER_BUTTON_B, 4);
    latches.Release(4, SDL_CONTROLLER_BUTTON_B);
    EXPECT_FALSE(latches.Held(4));
    latches.Forget();
    EXPECT_FALSE(latches.Query(2));
    EXPECT_FALSE(latches.Query(4));
}
