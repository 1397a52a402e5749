#include "answer/AnswerLookup.h"

#include <array>
#include <cstdlib>

#include "answer/BotReply.h"
#include "answer/ChatCompletion.h"
#include "answer/ChatHistory.h"
#include "answer/HttpRequest.h"
#include "answer/HttpTimeouts.h"
#include "answer/ServiceKey.h"
#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"
#include "settings/AnswerServiceSettings.h"

namespace tavelo {
namespace {

constexpr std::string_view kDefaultService = "https://quark.sm.cn";
constexpr std::string_view kPathAndQuery =
    "/quark/1/ai?format=json&uc_param_str=dnntnwvepffrgibijbprsvdsdicheicpniwiutmiud"
    "&session_id=a3c95f02-4b18-4e6d-9c27-5d80f6b3e1c4&q=";

// Where the answer may stand in the reply, tried in this order.
constexpr std::array<std::string_view, 4> kAnswerPaths = {
    "data[0].value.answer",
    "data[0].value.desc",
    "data[0].value.list[0].desc",
    "data[0].guide",
};

Text ServiceSchemeAndHost() {
    const char* configured = std::getenv("TAVELO_ANSWER_URL");
    std::string_view service =
        configured != nullptr && *configured != '\0' ? configured : kDefaultService;
    while (service.ends_with('/')) {
        service.remove_suffix(1);
    }
    return Text(service);
}

Text QueryUrl(std::string_view question) {
    return ServiceSchemeAndHost() + Text(kPathAndQuery) + UrlEncode(question) + "&";
}

}  // namespace

Text ReplyFromServiceText(std::string_view serviceText) {
    JsonDocument document;
    // A reply that is not JSON leaves the document empty: every path then reads as empty.
    document.Parse(serviceText);
    Text answer;
    for (std::string_view path : kAnswerPaths) {
        answer = document.GetText(path);
        if (!answer.empty()) {
            break;
        }
    }
    return BotReply(answer);
}

Text LookupAnswer(std::string_view question, std::string_view botNickname) {
    AnswerServiceSettings settings = ReadAnswerServiceSettings();
    if (!settings.url.empty()) {
        // The key from the keyring, within the time that one phase of the exchange may take.
        settings.key = ServiceKeyFor(settings, HttpTimeoutsFor(settings.timeoutMs).phaseMs);
        return LookupChatCompletion(question, botNickname, settings, RunHistory());
    }
    return ReplyFromServiceText(HttpRequestText(QueryUrl(CutAtZero(question))));
}

void AnswerWorker(const std::shared_ptr<AnswerSlot>& slot, const Text& question,
                  const Text& botNickname) {
    Text reply = LookupAnswer(question, botNickname);
    if (slot != nullptr) {
        slot->Publish(std::move(reply));
    }
}

}  // namespace tavelo
