/*
 * Keeps which game keys are down and which presses are still unasked for. Press, Release,
 * ReleaseDevice and Forget change two stores: holders_ maps each physical source that is down to
 * the game key it made, and presses_ lists presses in the order made. Query, Peek and TakePresses
 * read those stores, and Query and TakePresses also use presses up.
 */
#include "platform/InputLatches.h"

#include <algorithm>

void InputLatches::Press(int device, int code, int key, uint32_t tick) {
    if (key < 0 || key >= Keys) return;
    const auto source = std::make_pair(device, code);
    // A source already down, such as a repeating key, adds neither a press nor a new holder.
    if (holders_.contains(source)) return;
    if (!Held(key)) {
        const auto ofKey = [key](const auto& press) { return press.first == key; };
        // At 16 kept presses of this key, the oldest one (the first found) is dropped before the
        // new one goes in. The 17th unasked press of B therefore removes the first.
        if (static_cast<size_t>(std::count_if(presses_.begin(), presses_.end(), ofKey)) >= KeptPerKey)
            presses_.erase(std::find_if(presses_.begin(), presses_.end(), ofKey));
        presses_.emplace_back(key, tick);
    }
    // Recorded even when another source already held the key, so Held stays true until the last
    // holder lets go.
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
    presses_.clear();
}

bool InputLatches::Query(int key) {
    if (key < 0 || key >= Keys) return false;
    // Read before the erase, so a tap made and released between two queries still answers true
    // once.
    const bool result = Peek(key);
    std::erase_if(presses_, [key](const auto& press) { return press.first == key; });
    return result;
}

bool InputLatches::Peek(int key) const {
    if (key < 0 || key >= Keys) return false;
    return Held(key) ||
           std::any_of(presses_.begin(), presses_.end(), [key](const auto& press) { return press.first == key; });
}

bool InputLatches::Held(int key) const {
    for (const auto& holder : holders_)
        if (holder.second == key) return true;
    return false;
}

std::vector<LanePress> InputLatches::TakePresses() {
    std::vector<LanePress> taken;
    for (const auto& [key, tick] : presses_)
        if (key < Lanes) taken.push_back({key, tick});
    // Escape and the going-on key (5 and 6) stay behind for Query.
    std::erase_if(presses_, [](const auto& press) { return press.first < Lanes; });
    return taken;
}

bool InputLatches::PressWaiting() const {
    return std::any_of(presses_.begin(), presses_.end(), [](const auto& press) { return press.first < Lanes; });
}
