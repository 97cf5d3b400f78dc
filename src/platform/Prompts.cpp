#include "platform/Prompts.h"

#include <utility>

#include "platform/TextFormat.h"

namespace {

// The game's own letters, which the screens showed before keys could be bound.
constexpr std::string_view OwnLetters = "ZXCVB";

// Words of SDL's key names and their short forms, in the order they are tried.
constexpr std::pair<std::string_view, std::string_view> ShortWords[] = {
    {"Keypad ", "KP"}, {"Left ", "L"},       {"Right ", "R"},      {"Shift", "Sh"},       {"Ctrl", "Ct"},
    {"Space", "Spc"},  {"Return", "Ret"},    {"Backspace", "BkSp"}, {"Delete", "Del"},     {"Insert", "Ins"},
    {"PageUp", "PgUp"}, {"PageDown", "PgDn"}, {"CapsLock", "Caps"}, {"Escape", "Esc"},     {"Enter", "Ent"},
    {"Home", "Hm"},    {"Down", "Dn"},       {"Alt", "Al"},        {"Tab", "Tb"},
};

}  // namespace

std::string ShortKeyName(std::string_view name, size_t maxChars) {
    std::string shown(name);
    for (const auto& [word, shortWord] : ShortWords) {
        if (CharCount(shown) <= maxChars) return shown;
        for (size_t at; (at = shown.find(word)) != std::string::npos;) shown.replace(at, word.size(), shortWord);
    }
    return CharSlice(shown, 0, maxChars);
}

std::string KeyLabel(Io& io, int key, KeyRole role, size_t maxChars) {
    std::string name = io.platform.KeyLabel(key, role);
    if (name.empty()) {
        const int lane = key == GoOnKey ? 0 : key;
        if (lane < 0 || lane >= static_cast<int>(OwnLetters.size())) return "";
        name = OwnLetters.substr(static_cast<size_t>(lane), 1);
    }
    return ShortKeyName(name, maxChars);
}

std::string KeyPrompt(Io& io, std::string_view pattern, KeyRole role, int width, int points) {
    std::string text;
    for (size_t maxChars = 12; maxChars >= 1; --maxChars) {
        text.clear();
        for (size_t i = 0; i < pattern.size(); ++i) {
            const bool slot = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}';
            const char which = slot ? pattern[i + 1] : 0;
            if (which == 'g' || (which >= '1' && which <= '5')) {
                text += KeyLabel(io, which == 'g' ? GoOnKey : which - '1', role, maxChars);
                i += 2;
            } else {
                text += pattern[i];
            }
        }
        if (io.text.Width(text, points) <= width) break;
    }
    return text;
}
