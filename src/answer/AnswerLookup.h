// Turns one question into the bot's reply by asking an answer service once.
//
// The service is the one that section "answer" of the settings file names, read anew for
// each question (see AnswerServiceSettings.h and ChatCompletion.h); without one, the built-in
// service, whose scheme and host are "https://quark.sm.cn", or what the environment variable
// TAVELO_ANSWER_URL holds (for tests, and for anyone who runs a compatible service).
#pragma once

#include <memory>

#include "answer/AnswerSlot.h"
#include "text/Text.h"

namespace tavelo {

// The bot's reply made of the service's reply, already in code page 936: the first of the
// answer's four places in the JSON that holds a text, made the bot's own by BotReply.
Text ReplyFromServiceText(std::string_view serviceText);

// Asks the service (one request, blocking until it has answered or timed out) and makes the
// bot's reply of its JSON answer. Never empty: without a usable answer, "我不知道哦！".
// `botNickname` names the bot for a language model (empty: the default nickname).
Text LookupAnswer(std::string_view question, std::string_view botNickname = {});

// The routine of one question's worker thread: looks the answer up and publishes it in the
// question's slot.
void AnswerWorker(const std::shared_ptr<AnswerSlot>& slot, const Text& question,
                  const Text& botNickname = {});

}  // namespace tavelo
