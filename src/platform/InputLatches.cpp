#include "platform/InputLatches.h"

#include <cstddef>

void InputLatches::Press(int device, int code, int key) {
    if (key < 0 || key >= Keys) return;
    const auto source = std::make_pair(device, code);
    if (holders_.contains(source)) return;
    if (!Held(key)) pressed_[static_cast<std::size_t>(key)] = true;
    holders_[source] = key;
}

void InputLatches::Release(int device, int code) {
    holders_.erase({device, code});
}

void InputLatches::ReleaseDevice(int device) {
    std::erase_if(holders_, [device](const auto& holder) { return holder.first.first == device; });
}

void InputLatches::Forget() {
    holders_.clear();
    pressed_.fill(false);
}

bool InputLatches::Query(int key) {
    if (key < 0 || key >= Keys) return false;
    const bool result = Held(key) || pressed_[static_cast<std::size_t>(key)];
    pressed_[static_cast<std::size_t>(key)] = false;
    return result;
}

bool InputLatches::Held(int key) const {
    for (const auto& holder : holders_)
        if (holder.second == key) return true;
    return false;
}
