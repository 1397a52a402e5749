#include "answer/ServiceKey.h"

namespace tavelo {

KeyPlace SaveServiceKey(std::string_view, std::string_view) {
    return KeyPlace::kNowhere;
}

Text ServiceKeyFor(const AnswerServiceSettings& settings, int) {
    return settings.key;
}

}  // namespace tavelo
