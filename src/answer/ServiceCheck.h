// The 测试 of a chat completions service: one real question, and what came of it in words
// (the kinds of outcome are in ServiceFault.h).
#pragma once

#include "answer/ServiceFault.h"
#include "settings/AnswerServiceSettings.h"
#include "text/Text.h"

namespace tavelo {

struct ServiceCheck {
    ServiceCheckResult result = ServiceCheckResult::kNotChatCompletion;
    Text line;  // one line of plain Chinese (code page 936)
};

// Sends one real chat completion ("你好") with these values (the key as given). The line: the
// answer's first characters and how long it took, or which of the listed things went wrong,
// followed by what the service's error object says, shortened. The key never appears in it.
// Blocking; call it off the window thread.
ServiceCheck CheckChatService(const AnswerServiceSettings& settings);

}  // namespace tavelo
