// Whether the chat is kept: section "history" of the settings file, key "keep", "0" for off.
// Keeping is on unless the file says "0".
#pragma once

#include <string_view>

namespace tavelo {

constexpr std::string_view kHistorySection = "history";
constexpr std::string_view kKeepHistoryKey = "keep";

// False only when the settings file holds "keep=0" in section "history".
bool ReadKeepHistory();

// Writes "keep=1" or "keep=0" into section "history".
void WriteKeepHistory(bool keep);

}  // namespace tavelo
