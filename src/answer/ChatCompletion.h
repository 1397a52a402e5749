// The bot's reply from an OpenAI-compatible chat completions service (llama.cpp's server,
// Ollama, LM Studio, vLLM, cloud services), asked with the bot's persona and the exchanges
// of this run so far.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "answer/ChatHistory.h"
#include "settings/AnswerServiceSettings.h"
#include "text/Text.h"

namespace tavelo {

// One "POST {url}/chat/completions" (JSON in UTF-8, not streamed) with the persona of
// `botNickname` as the system message, then `history` as user and assistant messages, then
// `question` ("<br>" in any of them sent as a line break). "Authorization: Bearer" carries
// the key only when there is one. The answer is "choices[0].message.content" without a leading
// "<think>…</think>" block and the blanks around it, its line breaks as "<br>", under the
// same rules as the built-in service's (BotReply); that exchange is then recorded in
// `history`. An address that may not be used (see ChatCompletionsAddress), no connection,
// a status other than 2xx, a reply that is not JSON, an error object or an empty content
// give "我不知道哦！", which is not recorded. Nothing is logged. Never empty. With no model
// set, the first model that the service lists (see ModelList.h) is asked.
// The request's JSON body (in UTF-8), as LookupChatCompletion sends it.
std::string ChatCompletionBody(std::string_view question, std::string_view botNickname,
                               std::string_view model, const std::vector<ChatExchange>& earlier);

// The model's answer in a chat completions reply, in code page 936: "choices[0].message.content"
// without a leading "<think>…</think>" block and the blanks around it, its line breaks as they
// are. Empty for a reply that is not JSON, holds an error object or no such text.
Text ChatCompletionAnswer(std::string_view reply);

Text LookupChatCompletion(std::string_view question, std::string_view botNickname,
                          const AnswerServiceSettings& settings, ChatHistory& history);

}  // namespace tavelo
