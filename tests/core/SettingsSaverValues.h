// The values that the settings saver of the kill test writes: each names its generation and
// key at both ends and has a length of its own, so a value cut short or mixed with another
// shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavelo::test {

inline std::string SaverValue(std::string_view key, std::uint64_t generation) {
    const std::string mark = std::string(key) + "#" + std::to_string(generation);
    std::string value = mark + ":";
    // 1 to 600 two-byte characters: the file's length changes from save to save.
    const std::uint64_t characters = 1 + (generation * 7919 + key.back()) % 600;
    for (std::uint64_t i = 0; i < characters; ++i) {
        value += "\xC4\xFB";  // 柠
    }
    return value + ":" + mark;
}

}  // namespace tavelo::test
