/*
 * Builds a chat-completions request from the persona, the recent exchanges and the question, sends
 * it once, and turns the content of the reply's first choice into bubble text. Messages are kept
 * in code page 936 with "<br>" breaks and become UTF-8 with "\n" breaks for the model, while the
 * answer's line breaks become "<br>" again. Only a non-empty answer is recorded in the history, so
 * a failed exchange is never sent again as context.
 */
#include "answer/ChatCompletion.h"

#include <string>
#include <vector>

#include "answer/BotPersona.h"
#include "answer/BotReply.h"
#include "answer/ChatServiceAddress.h"
#include "answer/HttpRequest.h"
#include "answer/ModelList.h"
#include "answer/ServiceRequest.h"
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
    // A size of 1 means only the opening "[" so far, so the first message gets no leading comma.
    if (messages.size() > 1) {
        messages += ',';
    }
    messages +=
        R"({"role":)" + JsonStringLiteral(role) + R"(,"content":)" + JsonStringLiteral(utf8) + "}";
}

std::string_view TrimBlanks(std::string_view text) {
    return TrimBytes(text, " \t\r\n");
}

// The answer's line breaks as the bubble's.
Text BubbleLines(std::string_view answer) {
    // Example: "a\r\nb" becomes "a\nb", then "a<br>b"; replacing "\r\n" first keeps a stray "\r"
    // from staying in front of the "<br>".
    return ReplaceAll(ReplaceAll(answer, "\r\n", "\n"), "\n", kBubbleLineBreak);
}

}  // namespace

std::string ChatCompletionBody(std::string_view question, std::string_view botNickname,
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

Text ChatCompletionAnswer(std::string_view reply) {
    JsonDocument document;
    // A reply that does not parse, carries an "error" member, or has no string at the content path
    // gives an empty result, which the caller turns into the fallback reply.
    if (!document.Parse(reply) || document.HasMember("error") ||
        document.TypeOf(kContentPath) != JsonType::String) {
        return {};
    }
    // A reasoning model's leading "<think>…</think>" is not part of the answer (unfinished,
    // it leaves nothing), and the blanks around the answer go.
    const Text content = document.GetText(kContentPath);
    std::string_view answer = TrimBlanks(content);
    // Example: "<think>x</think> Hi" becomes "Hi", and "<think>x" with no closing tag becomes
    // empty.
    if (answer.starts_with(kThinkStart)) {
        const std::size_t end = FindText(answer, kThinkEnd);
        answer = end == kNotFound ? std::string_view()
                                  : TrimBlanks(answer.substr(end + kThinkEnd.size()));
    }
    return Text(answer);
}

Text LookupChatCompletion(std::string_view question, std::string_view botNickname,
                          const AnswerServiceSettings& settings, ChatHistory& history) {
    const std::optional<ChatServiceAddress> address = ChatCompletionsAddress(settings.url);
    if (!address) {
        return BotReply({});
    }
    // With no model chosen, the first one that the service lists.
    const Text model = ModelToAsk(settings);
    // The request goes out through args, and responseStatus is read back from args after the call.
    HttpRequestArgs args = ServiceRequestArgs(*address, settings.key, settings.timeoutMs);
    args.method = "POST";
    args.data = ChatCompletionBody(question, botNickname, model, history.Recent());
    const Text reply = HttpRequestText(address->url, args);
    // A status outside 200 to 299 discards the body, which may hold an error text rather than an
    // answer.
    const bool succeeded = args.responseStatus >= 200 && args.responseStatus < 300;
    const Text answer = succeeded ? BubbleLines(ChatCompletionAnswer(reply)) : Text();
    if (answer.empty()) {
        return BotReply({});
    }
    Text spoken = BotReply(answer);
    // The question and the reply as returned are recorded, so later requests send back what the
    // bot said.
    history.Record(CutAtZero(question), spoken);
    return spoken;
}

}  // namespace tavelo
