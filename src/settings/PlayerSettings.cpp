/*
 * Turns the player's settings text into a PlayerSettings and reports each refused line with its
 * number. ParseSettings trims each line and skips blanks and '#' comments. It applies the
 * two-valued choices directly. Other names go through SettingNamed to a kind and slot, and
 * ReadValue checks the value into an Entry. The entries are grouped by kind, and a Bindings per
 * kind settles repeats against the defaults before the results are copied in and the problems
 * sorted by line. The key and button name helpers wrap SDL's lookups, and WithAudioOffset rewrites
 * the offset line by the same naming rule the parser uses.
 */
#include "settings/PlayerSettings.h"

#include <SDL2/SDL_keyboard.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>

namespace {

// The three kinds of binding; each is its own name space for duplicates.
enum class Kind { Key, Button, Joystick, Offset };

// The slot of a binding: lanes 0..4, or Leave.
constexpr int Leave = LaneCount;
// Lanes take indexes 0..LaneCount-1, and Leave takes index LaneCount.
constexpr int Slots = LaneCount + 1;

// One accepted line. Its line number is kept for duplicate messages, and since lines count from 1,
// a 0 in Bindings means "no line".
struct Entry {
    int line;
    Kind kind;
    int slot;
    int value;  // key code, button, or offset
    // Only keys carry a scancode; every other kind leaves it 0.
    int scancode = 0;
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The unsigned char parameter keeps tolower defined for bytes above 127.
std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Compared with names that SettingNameOf has already lowered.
constexpr std::string_view OffsetSetting = "audio-offset";

// A setting of two values: the game's own way (the default) and the other one.
struct Choice {
    std::string_view name;
    std::string_view usual, other;
    // A pointer to member lets ParseSettings write every choice through one loop.
    bool PlayerSettings::*member;
    bool otherMeans;  // the member's value under `other`
};
// For example, "free-mode-fail = off" is the other value and sets freeModeFail to false, while
// "on" sets it to !otherMeans, which is true.
constexpr Choice Choices[] = {
    {"motion", "steps", "smooth", &PlayerSettings::smoothMotion, true},
    {"timing-marks", "off", "on", &PlayerSettings::timingMarks, true},
    {"free-mode-fail", "on", "off", &PlayerSettings::freeModeFail, false},
    {"free-mode-list", "first", "last", &PlayerSettings::freeModeListOnLast, true},
};

// A nullptr here sends the name on to SettingNamed.
const Choice* ChoiceNamed(std::string_view name) {
    for (const Choice& choice : Choices)
        if (choice.name == name) return &choice;
    return nullptr;
}

// A choice's line as taken: its line number and the member's value.
struct ChoiceEntry {
    // line stays 0 until a valid line for the choice is taken.
    int line = 0;
    bool value = false;
};

// "lane3-key" -> {Key, 2}; "leave-button" -> {Button, Leave}; "audio-offset" -> {Offset, 0}.
std::optional<std::pair<Kind, int>> SettingNamed(const std::string& name) {
    if (name == OffsetSetting) return std::pair{Kind::Offset, 0};
    // The first dash splits the name: "lane3-key" gives who "lane3" and what "key".
    const auto dash = name.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string who = name.substr(0, dash);
    const std::string what = name.substr(dash + 1);
    int slot = -1;
    if (who == "leave")
        slot = Leave;
    else if (who.size() == 5 && who.starts_with("lane") && who[4] >= '1' && who[4] <= '5')
        slot = who[4] - '1';
    if (slot < 0) return std::nullopt;
    // Leave takes no key, so "leave-key" is reported as an unknown setting.
    if (what == "key" && slot != Leave) return std::pair{Kind::Key, slot};
    if (what == "button") return std::pair{Kind::Button, slot};
    if (what == "joystick") return std::pair{Kind::Joystick, slot};
    return std::nullopt;
}

// A leading '+' is stripped by hand because from_chars rejects it. Trailing characters ("12x") and
// out-of-range numbers give nullopt.
std::optional<int> WholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The compass names of the face buttons, which read the same on every brand of pad.
struct ButtonAlias {
    const char* name;
    SDL_GameControllerButton button;
};
constexpr ButtonAlias ButtonAliases[] = {
    {"south", SDL_CONTROLLER_BUTTON_A}, {"east", SDL_CONTROLLER_BUTTON_B},      {"west", SDL_CONTROLLER_BUTTON_X},
    {"north", SDL_CONTROLLER_BUTTON_Y}, {"select", SDL_CONTROLLER_BUTTON_BACK},
};

// Slot 2 reads "lane 3".
std::string SlotName(int slot) {
    return slot == Leave ? "leaving the song" : "lane " + std::to_string(slot + 1);
}

std::string ValueName(Kind kind, int value) {
    switch (kind) {
        case Kind::Key: return KeyName(value);
        case Kind::Button: return ButtonName(value);
        default: return "button " + std::to_string(value);
    }
}

const char* KindWord(Kind kind) {
    return kind == Kind::Key ? "key" : kind == Kind::Button ? "controller button" : "joystick button";
}

// Reads one value; on failure `why` says what was wrong.
std::optional<Entry> ReadValue(int line, Kind kind, int slot, std::string_view value, std::string& why) {
    // Copied because KeyNamed and ButtonNamed take a std::string.
    const std::string text(value);
    switch (kind) {
        case Kind::Key: {
            const std::optional<KeyBinding> key = KeyNamed(text);
            if (!key) {
                why = "\"" + text + "\" is not the name of a key";
                return std::nullopt;
            }
            // Escape and F11 keep their own roles, so a line that binds either is refused.
            if (key->keycode == SDLK_ESCAPE || key->keycode == SDLK_F11) {
                why = KeyName(key->keycode) +
                      (key->keycode == SDLK_ESCAPE ? " leaves the song" : " switches to full screen") +
                      " and cannot be a lane key";
                return std::nullopt;
            }
            return Entry{line, kind, slot, key->keycode, key->scancode};
        }
        case Kind::Button: {
            // "none" in any case binds the slot to NoButton, which means no button.
            if (Lower(text) == "none") return Entry{line, kind, slot, NoButton};
            const std::optional<int> button = ButtonNamed(text);
            if (!button) {
                why = "\"" + text + "\" is not the name of a controller button";
                return std::nullopt;
            }
            return Entry{line, kind, slot, *button};
        }
        case Kind::Joystick: {
            if (Lower(text) == "none") return Entry{line, kind, slot, NoButton};
            const std::optional<int> number = WholeNumber(text);
            // Only 0..255 is accepted.
            if (!number || *number < 0 || *number > 255) {
                why = "a joystick button is a number from 0 to 255, not \"" + text + "\"";
                return std::nullopt;
            }
            return Entry{line, kind, slot, *number};
        }
        case Kind::Offset: {
            std::string_view digits = value;
            // Allows "-20ms" and "-20 ms". The suffix check is on the unlowered value, so only a
            // lowercase "ms" is removed.
            if (digits.ends_with("ms")) digits = Trim(digits.substr(0, digits.size() - 2));
            const std::optional<int> ms = WholeNumber(digits);
            if (!ms || *ms < -AudioOffsetLimitMs || *ms > AudioOffsetLimitMs) {
                why = "the audio offset is a whole number of milliseconds from -300 to 300, not \"" + text + "\"";
                return std::nullopt;
            }
            return Entry{line, kind, slot, *ms};
        }
    }
    return std::nullopt;
}

// The bindings of one kind, in their slots: a slot the file sets takes the file's value,
// and one it leaves alone keeps its default. One value serves one slot: a line that would
// give a value a second use is refused, and a slot whose default the file gave to another
// slot is left empty.
class Bindings {
public:
    Bindings(Kind kind, std::array<int, Slots> defaults) : kind_(kind), defaults_(defaults) { values_.fill(NoButton); }

    // Settles this kind's entries in three passes. The first line for each slot is taken unless
    // its value already serves another slot. Named slots that got no line fall back to their
    // default where it is still free. Unnamed slots keep their defaults.
    void Take(const std::vector<Entry>& entries, std::vector<SettingsProblem>& problems) {
        // named marks every slot that any valid line mentions, even one whose lines are refused
        // below.
        std::array<bool, Slots> named{};
        for (const Entry& e : entries) named[static_cast<size_t>(e.slot)] = true;
        std::map<int, int> owner;  // value -> slot
        // Defaults of slots the file leaves alone are claimed first. With lane 1's default key Z,
        // "lane2-key = Z" is then refused as "already the key for lane 1".
        for (int slot = 0; slot < Slots; ++slot)
            if (!named[static_cast<size_t>(slot)] && defaults_[static_cast<size_t>(slot)] != NoButton)
                owner[defaults_[static_cast<size_t>(slot)]] = slot;
        std::array<int, Slots> setOn{};  // the line that set each slot
        for (const Entry& e : entries) {
            const auto slot = static_cast<size_t>(e.slot);
            // The first line for a slot wins, and later ones are refused.
            if (setOn[slot] != 0) {
                problems.push_back({e.line, "the " + std::string(KindWord(kind_)) + " for " + SlotName(e.slot) +
                                                " is already set on line " + std::to_string(setOn[slot])});
                continue;
            }
            // NoButton is never claimed, so any number of slots can be "none".
            if (e.value != NoButton) {
                const auto taken = owner.find(e.value);
                if (taken != owner.end()) {
                    problems.push_back({e.line, ValueName(kind_, e.value) + " is already the " + KindWord(kind_) +
                                                    " for " + SlotName(taken->second)});
                    continue;
                }
                owner[e.value] = e.slot;
            }
            setOn[slot] = e.line;
            values_[slot] = e.value;
            scancodes_[slot] = e.scancode;
        }
        for (int slot = 0; slot < Slots; ++slot) {
            const auto s = static_cast<size_t>(slot);
            if (!named[s] || setOn[s] != 0) continue;
            // Every line for this slot was refused: its default serves while nothing else has it.
            if (defaults_[s] != NoButton && !owner.contains(defaults_[s])) {
                values_[s] = defaults_[s];
                owner[values_[s]] = slot;
            } else if (defaults_[s] != NoButton) {
                // Finds the slot's last line, then appends to that line's problem. The search runs
                // from the back because problems also holds earlier kinds' messages.
                int last = 0;
                for (const Entry& e : entries)
                    if (e.slot == slot) last = e.line;
                for (auto p = problems.rbegin(); p != problems.rend(); ++p)
                    if (p->line == last) {
                        p->why += "; " + SlotName(slot) + " is left without a " + KindWord(kind_);
                        break;
                    }
            }
        }
        // Slots the file never names take their defaults here. Those defaults were claimed in
        // owner at the start, so no other slot can hold them.
        for (int slot = 0; slot < Slots; ++slot)
            if (!named[static_cast<size_t>(slot)])
                values_[static_cast<size_t>(slot)] = defaults_[static_cast<size_t>(slot)];
        // A slot filled from its default counts as not from the file, even when lines named it.
        for (int slot = 0; slot < Slots; ++slot)
            fromFile_[static_cast<size_t>(slot)] = setOn[static_cast<size_t>(slot)] != 0;
    }

    int Value(int slot) const { return values_[static_cast<size_t>(slot)]; }
    int Scancode(int slot) const { return scancodes_[static_cast<size_t>(slot)]; }
    bool FromFile(int slot) const { return fromFile_[static_cast<size_t>(slot)]; }

private:
    Kind kind_;
    std::array<int, Slots> defaults_;
    std::array<int, Slots> values_{};
    std::array<int, Slots> scancodes_{};
    std::array<bool, Slots> fromFile_{};
};

// Lane values come first and the leave value goes at index Leave. Keys pass NoButton there because
// leaving has no key.
std::array<int, Slots> WithLeave(const std::array<int, LaneCount>& lanes, int leave) {
    std::array<int, Slots> all{};
    std::copy(lanes.begin(), lanes.end(), all.begin());
    all[Leave] = leave;
    return all;
}

}  // namespace

std::array<KeyBinding, LaneCount> PlayerSettings::DefaultLaneKeys() {
    return {{{SDLK_z, SDL_SCANCODE_Z},
             {SDLK_x, SDL_SCANCODE_X},
             {SDLK_c, SDL_SCANCODE_C},
             {SDLK_v, SDL_SCANCODE_V},
             {SDLK_b, SDL_SCANCODE_B}}};
}

std::optional<KeyBinding> KeyNamed(const std::string& name) {
    // The scancode is looked up from the same name, giving the place GameKeyOfKey falls back on
    // for layouts of other scripts.
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key == SDLK_UNKNOWN) return std::nullopt;
    return KeyBinding{key, SDL_GetScancodeFromName(name.c_str())};
}

std::optional<int> ButtonNamed(const std::string& name) {
    // Lowered so the compass aliases match in any case. Aliases are tried before SDL's own names.
    const std::string lower = Lower(name);
    for (const ButtonAlias& alias : ButtonAliases)
        if (lower == alias.name) return alias.button;
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(lower.c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID) return std::nullopt;
    return button;
}

std::string KeyName(int32_t keycode) {
    const char* name = SDL_GetKeyName(keycode);
    // An empty or null name falls back to "key " followed by the code.
    return name && *name ? name : "key " + std::to_string(keycode);
}

std::string ButtonName(int button) {
    // "none" reads back as ReadValue accepts it.
    if (button == NoButton) return "none";
    // Aliases come first, so SDL_CONTROLLER_BUTTON_A reads back as "south".
    for (const ButtonAlias& alias : ButtonAliases)
        if (alias.button == button) return alias.name;
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? name : "button " + std::to_string(button);
}

std::string SettingNameOf(std::string_view line) {
    // Gives "" for blanks, comments and lines without '='. Otherwise it gives the trimmed, lowered
    // text before the '='.
    line = Trim(line);
    if (line.empty() || line.front() == '#') return "";
    const size_t equals = line.find('=');
    return equals == std::string_view::npos ? "" : Lower(Trim(line.substr(0, equals)));
}

// Every other line is kept. The first audio-offset line is replaced, later ones are dropped, and
// the line is appended when there is none. Each kept line gains a newline: "audio-offset =
// 5\nlane1-key = A" with -10 gives "audio-offset = -10\nlane1-key = A\n".
std::string WithAudioOffset(std::string_view text, int offsetMs) {
    const std::string offsetLine = "audio-offset = " + std::to_string(offsetMs) + "\n";
    std::string out;
    bool placed = false;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        // Uses the parser's naming rule, so " Audio-Offset = 5" is replaced too.
        if (SettingNameOf(line) != OffsetSetting) {
            out.append(line).push_back('\n');
        } else if (!placed) {
            out += offsetLine;
            placed = true;
        }
    }
    return placed ? out : out + offsetLine;
}

// Appends to problems without clearing it, and sorts the whole list at the end.
PlayerSettings ParseSettings(std::string_view text, std::vector<SettingsProblem>& problems) {
    std::vector<Entry> keys, buttons, joysticks;
    std::optional<Entry> offset;
    std::array<ChoiceEntry, std::size(Choices)> choices{};
    // Line numbers start at 1, so 0 can mean "not set" in Entry and ChoiceEntry.
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty() || line.front() == '#') continue;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            problems.push_back({lineNumber, "a setting is written \"name = value\""});
            continue;
        }
        // Named as SettingNameOf names it, which the writer of the audio offset follows.
        const std::string name = SettingNameOf(line);
        const std::string_view value = Trim(line.substr(equals + 1));
        // Choices are matched before SettingNamed, so their names never reach it.
        if (const Choice* choice = ChoiceNamed(name)) {
            // The pointer difference is the choice's index in Choices.
            ChoiceEntry& taken = choices[static_cast<size_t>(choice - Choices)];
            const std::string lower = Lower(value);
            // A repeated choice is refused and the first value stays.
            if (taken.line != 0)
                problems.push_back(
                    {lineNumber, std::string(choice->name) + " is already set on line " + std::to_string(taken.line)});
            else if (lower != choice->usual && lower != choice->other)
                problems.push_back({lineNumber, std::string(choice->name) + " is \"" + std::string(choice->usual) +
                                                    "\" or \"" + std::string(choice->other) + "\", not \"" +
                                                    std::string(value) + "\""});
            else
                taken = {lineNumber, lower == choice->other ? choice->otherMeans : !choice->otherMeans};
            continue;
        }
        const auto setting = SettingNamed(name);
        if (!setting) {
            problems.push_back({lineNumber, "there is no setting called \"" + name + "\""});
            continue;
        }
        std::string why;
        const std::optional<Entry> entry = ReadValue(lineNumber, setting->first, setting->second, value, why);
        // An invalid line yields no Entry, so Bindings never sees it and its slot keeps its
        // default.
        if (!entry) {
            problems.push_back({lineNumber, why});
            continue;
        }
        switch (entry->kind) {
            case Kind::Key: keys.push_back(*entry); break;
            case Kind::Button: buttons.push_back(*entry); break;
            case Kind::Joystick: joysticks.push_back(*entry); break;
            case Kind::Offset:
                // The first valid offset wins.
                if (offset)
                    problems.push_back(
                        {lineNumber, "the audio offset is already set on line " + std::to_string(offset->line)});
                else
                    offset = entry;
                break;
        }
    }

    // The defaults come from PlayerSettings' own initial values.
    PlayerSettings settings;
    std::array<int, LaneCount> defaultKeys{};
    for (int lane = 0; lane < LaneCount; ++lane)
        defaultKeys[static_cast<size_t>(lane)] = settings.laneKeys[static_cast<size_t>(lane)].keycode;
    Bindings keyBindings(Kind::Key, WithLeave(defaultKeys, NoButton));
    Bindings buttonBindings(Kind::Button, WithLeave(settings.laneButtons, settings.leaveButton));
    Bindings joystickBindings(Kind::Joystick, WithLeave(settings.laneJoystickButtons, settings.leaveJoystickButton));
    // Each kind settles on its own, so one value may serve as both a key and a button.
    keyBindings.Take(keys, problems);
    buttonBindings.Take(buttons, problems);
    joystickBindings.Take(joysticks, problems);

    for (int lane = 0; lane < LaneCount; ++lane) {
        const auto l = static_cast<size_t>(lane);
        const int key = keyBindings.Value(lane);
        // A key the file names is also found by the name's place; a default keeps its own.
        if (key == NoButton)
            settings.laneKeys[l] = KeyBinding{};
        else if (keyBindings.FromFile(lane))
            settings.laneKeys[l] = {key, keyBindings.Scancode(lane)};
        settings.laneButtons[l] = buttonBindings.Value(lane);
        settings.laneJoystickButtons[l] = joystickBindings.Value(lane);
    }
    settings.leaveButton = buttonBindings.Value(Leave);
    settings.leaveJoystickButton = joystickBindings.Value(Leave);
    if (offset) settings.audioOffsetMs = offset->value;
    for (size_t i = 0; i < std::size(Choices); ++i)
        if (choices[i].line != 0) settings.*Choices[i].member = choices[i].value;
    // Take appends its messages after the scan, so sorting puts all of them back in file order.
    std::sort(problems.begin(), problems.end(),
              [](const SettingsProblem& a, const SettingsProblem& b) { return a.line < b.line; });
    return settings;
}
