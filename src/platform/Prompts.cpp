#include "platform/Prompts.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/TextFormat.h"

namespace {

// The game's own letters, which the screens showed before keys could be bound.
constexpr std::string_view OwnLetters = "ZXCVB";

// Words of SDL's key names and their short forms, in the order they are tried.
constexpr std::pair<std::string_view, std::string_view> ShortWords[] = {
    {"Keypad ", "KP"}, {"Left ", "L"},    {"Right ", "R"},    {"Right", "Rt"},      {"Left", "Lt"},
    {"Shift", "Sh"},   {"Ctrl", "Ct"},    {"Space", "Spc"},   {"Return", "Ret"},    {"Backspace", "BkSp"},
    {"Delete", "Del"}, {"Insert", "Ins"}, {"PageUp", "PgUp"}, {"PageDown", "PgDn"}, {"CapsLock", "Caps"},
    {"Escape", "Esc"}, {"Enter", "Ent"},  {"Home", "Hm"},     {"Down", "Dn"},       {"Alt", "Al"},
    {"Tab", "Tb"},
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
    // The pattern split at its slots: text pieces, and the keys between them.
    std::vector<std::string> pieces(1);
    std::vector<std::string> names;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool slot = pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}';
        const char which = slot ? pattern[i + 1] : 0;
        if (which == 'g' || (which >= '1' && which <= '5')) {
            names.push_back(KeyLabel(io, which == 'g' ? GoOnKey : which - '1', role, std::string::npos));
            pieces.emplace_back();
            i += 2;
        } else {
            pieces.back() += pattern[i];
        }
    }
    // The longest name is shortened by one character at a time until the line fits.
    std::vector<size_t> most(names.size());
    for (size_t k = 0; k < names.size(); ++k) most[k] = CharCount(names[k]);
    for (;;) {
        std::string text = pieces[0];
        for (size_t k = 0; k < names.size(); ++k) text += ShortKeyName(names[k], most[k]) + pieces[k + 1];
        const auto longest = std::max_element(most.begin(), most.end());
        if (io.text.Width(text, points) <= width || longest == most.end() || *longest <= 1) return text;
        --*longest;
    }
}
