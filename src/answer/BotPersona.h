// Who the bot is: its nickname when the settings give none, and the persona a language
// model is asked to keep.
#pragma once

#include <string>
#include <string_view>

#include "text/Text.h"

namespace tavelo {

// "柠檬遇到糖", in code page 936.
const Text& DefaultBotNickname();

// The system message that makes a language model the bot called `nickname` (code page 936;
// empty: the default nickname): answers in Chinese, short and friendly, at most about 80
// characters, plain text or light HTML such as "<br>". UTF-8.
std::string PersonaPrompt(std::string_view nickname);

}  // namespace tavelo
