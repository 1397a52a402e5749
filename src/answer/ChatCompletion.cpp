#include "answer/ChatCompletion.h"

#include <string>
#include <vector>

#include "answer/BotPersona.h"
#include "answer/BotReply.h"
#include "answer/ChatServiceAddress.h"
#include "answer/HttpRequest.h"
#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "json/JsonStringLiteral.h"
#include "text/TextSearch.h"
#include "text/TextTrim.h"

namespace tavelo {
namespace {

constexpr std::string_view kBubbleLineBreak = "<br>";
constexpr std::string_view kThinkStart = "<think>";
constexpr std::string_view kThinkEnd = "</think>";
constexpr std::string_view kContentPath = "choices[0].message.content";

// A message as the model reads it: its text in UTF-8, "<br>" as a line break.
std::string MessageText(std::string_view gbk) {
    return GbkToUtf8(ReplaceAll(CutAtZero(gbk), kBubbleLineBreak, "\n"));
}

void AppendMessage(std::string& messages, std::string_view role, std::string_view utf8) {
    if (messages.size() > 1) {
        messages += ',';
    }
    messages +=
        R"({"role":)" + JsonStringLiteral(role) + R"(,"content":)" + JsonStringLiteral(utf8) + "}";
}

std::string RequestBody(std::string_view question, std::string_view botNickname,
                        std::string_view model, const std::vector<ChatExchange>& earlier) {
    std::string messages = "[";
    AppendMessage(messages, "system", PersonaPrompt(botNickname));
    for (const ChatExchange& exchange : earlier) {
        AppendMessage(messages, "user", MessageText(exchange.question));
        AppendMessage(messages, "assistant", MessageText(exchange.answer));
    }
    AppendMessage(messages, "user", MessageText(question));
    messages += ']';
    return R"({"model":)" + JsonStringLiteral(GbkToUtf8(CutAtZero(model))) +
           R"(,"stream":false,"messages":)" + messages + "}";
}

Text RequestHeaders(std::string_view key) {
    Text headers =
        "Content-Type: application/json\r\nAccept: application/json\r\nUser-Agent: Tavelo";
    if (!key.empty()) {
        headers += "\r\nAuthorization: Bearer " + CutAtZero(key);
    }
    return headers;
}

std::string_view TrimBlanks(std::string_view text) {
    return TrimBytes(text, " \t\r\n");
}

// The model's content as the bot says it: a reasoning model's leading "<think>…</think>"
// is not part of the answer (unfinished, it leaves nothing), the blanks around the answer
// go, and its line breaks become the bubble's.
Text SpokenAnswer(std::string_view content) {
    std::string_view answer = TrimBlanks(content);
    if (answer.starts_with(kThinkStart)) {
        const std::size_t end = FindText(answer, kThinkEnd);
        answer = end == kNotFound ? std::string_view()
                                  : TrimBlanks(answer.substr(end + kThinkEnd.size()));
    }
    return ReplaceAll(ReplaceAll(answer, "\r\n", "\n"), "\n", kBubbleLineBreak);
}

// The content of the first choice, in code page 936; empty for anything but a JSON reply
// with a text there and no error.
Text ReplyContent(std::string_view reply) {
    JsonDocument document;
    if (!document.Parse(reply) || document.HasMember("error") ||
        document.TypeOf(kContentPath) != JsonType::String) {
        return {};
    }
    return document.GetText(kContentPath);
}

}  // namespace

Text LookupChatCompletion(std::string_view question, std::string_view botNickname,
                          const AnswerServiceSettings& settings, ChatHistory& history) {
    const std::optional<ChatServiceAddress> address = ChatCompletionsAddress(settings.url);
    if (!address) {
        return BotReply({});
    }
    HttpRequestArgs args{
        .method = "POST",
        // Plain http goes only to this machine or a private network: straight there, never
        // through a proxy that would carry it further in clear.
        .direct = address->plainHttp,
        .headers = RequestHeaders(settings.key),
        .data = RequestBody(question, botNickname, settings.model, history.Recent()),
        .timeoutMs = settings.timeoutMs,
        .httpsRedirectsOnly = true,
    };
    const Text reply = HttpRequestText(address->url, args);
    const bool succeeded = args.responseStatus >= 200 && args.responseStatus < 300;
    const Text answer = succeeded ? SpokenAnswer(ReplyContent(reply)) : Text();
    if (answer.empty()) {
        return BotReply({});
    }
    Text spoken = BotReply(answer);
    history.Record(CutAtZero(question), spoken);
    return spoken;
}

}  // namespace tavelo
