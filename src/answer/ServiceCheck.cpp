/*
 * Checks a chat completions service by putting one real question to it and turning the outcome
 * into a ServiceCheck. The address is checked first, then a model is chosen, the request is built,
 * and the POST is sent and timed. Every failure returns early with the kind and line from the
 * ServiceFault functions. Only a 2xx reply that holds answer text ends as kAnswered.
 */
#include "answer/ServiceCheck.h"

#include <chrono>
#include <cstdio>

#include "answer/ChatCompletion.h"
#include "answer/ChatServiceAddress.h"
#include "answer/HttpRequest.h"
#include "answer/ModelList.h"
#include "answer/ServiceRequest.h"
#include "answer/TextCodecs.h"

namespace tavelo {
namespace {

// How much of the answer the line shows.
constexpr std::size_t kAnswerChars = 24;

// Carries the fault's kind and line over unchanged; the line is moved out, so the fault is used
// up.
ServiceCheck FromFault(ServiceFault fault) {
    return {fault.result, std::move(fault.line)};
}

// "1.2" for 1234 ms.
Text Seconds(std::chrono::milliseconds elapsed) {
    char digits[32];
    // Milliseconds over 1000, printed with one decimal: 1234 ms gives "1.2", 0 ms gives "0.0".
    std::snprintf(digits, sizeof digits, "%.1f", static_cast<double>(elapsed.count()) / 1000.0);
    return digits;
}

}  // namespace

ServiceCheck CheckChatService(const AnswerServiceSettings& settings) {
    const std::optional<ChatServiceAddress> address = ChatCompletionsAddress(settings.url);
    if (!address) {
        return FromFault(AddressRefusedFault(settings.url));
    }
    // With no model chosen, the first one that the service lists.
    const Text model = ModelToAsk(settings);
    // ModelToAsk above may itself wait on a GET of the model list, so it runs before the clock
    // starts; the time shown covers only the chat completion.
    HttpRequestArgs args = ServiceRequestArgs(*address, settings.key, settings.timeoutMs);
    args.method = "POST";
    args.data = ChatCompletionBody(Utf8ToGbk("你好"), {}, model, {});
    const auto start = std::chrono::steady_clock::now();
    const Text body = HttpRequestText(address->url, args);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    // Transport failures and every non-2xx status end here, already worded and with the key
    // masked.
    if (std::optional<ServiceFault> fault = ExchangeFault(args, body, settings.key)) {
        return FromFault(std::move(*fault));
    }
    const Text answer = ChatCompletionAnswer(body);
    // A 2xx reply from which ChatCompletionAnswer gets no text counts as not a chat completion,
    // followed by the body's error message if it holds one.
    if (answer.empty()) {
        return {ServiceCheckResult::kNotChatCompletion,
                WithErrorMessage(Utf8ToGbk("服务的回复不是聊天回答"), body, settings.key)};
    }
    // The answer is cut to kAnswerChars (24) characters, with the key masked in it, before the
    // time is appended.
    return {ServiceCheckResult::kAnswered,
            Utf8ToGbk("服务回答了：") + OneLine(answer, kAnswerChars, settings.key) +
                Utf8ToGbk("（用时 ") + Seconds(elapsed) + Utf8ToGbk(" 秒）")};
}

}  // namespace tavelo
