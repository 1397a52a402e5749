#include "answer/ModelList.h"

#include <string>

#include "answer/ChatServiceAddress.h"
#include "answer/HttpRequest.h"
#include "answer/ServiceFault.h"
#include "answer/ServiceRequest.h"
#include "answer/TextCodecs.h"
#include "json/JsonDocument.h"

namespace tavelo {
namespace {

constexpr std::string_view kModelsPath = "/models";
// More than any service lists; a reply that claims more is read only this far.
constexpr int kMostModels = 2000;

// The names in an OpenAI-style list ({"data":[{"id":…}, …]}) or in a bare array, whose
// elements are objects with "id" or names themselves. Empty names are left out.
std::vector<Text> ModelNames(std::string_view body) {
    JsonDocument document;
    if (!document.Parse(body)) {
        return {};
    }
    if (document.TypeOf() == JsonType::Array) {
        // A bare array is read as the "data" of the usual shape (paths cannot start at an
        // element of the value itself).
        document.Parse(Text(R"({"data":)") + Text(body) + "}");
    }
    if (document.TypeOf("data") != JsonType::Array) {
        return {};
    }
    std::vector<Text> names;
    for (int i = 0; i < kMostModels; ++i) {
        const std::string element = "data[" + std::to_string(i) + "]";
        const JsonType type = document.TypeOf(element);
        if (type == JsonType::Null) {
            break;  // past the end (a null within the list ends it too)
        }
        Text name;
        if (type == JsonType::String) {
            name = document.GetText(element);
        } else if (document.TypeOf(element + ".id") == JsonType::String) {
            name = document.GetText(element + ".id");
        }
        if (!name.empty()) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

}  // namespace

ModelList FetchModelList(const AnswerServiceSettings& settings) {
    const std::optional<ChatServiceAddress> address =
        ServiceEndpointAddress(settings.url, kModelsPath);
    if (!address) {
        return {.models = {}, .problem = AddressRefusedFault(settings.url).line};
    }
    HttpRequestArgs args = ServiceRequestArgs(*address, settings.key, settings.timeoutMs);
    const Text body = HttpRequestText(address->url, args);
    if (const std::optional<ServiceFault> fault = ExchangeFault(args, body, settings.key)) {
        return {.models = {}, .problem = fault->line};
    }
    ModelList list{.models = ModelNames(body), .problem = {}};
    if (list.models.empty()) {
        list.problem =
            WithErrorMessage(Utf8ToGbk("服务没有列出模型，可以手动填写模型名"), body, settings.key);
    }
    return list;
}

Text ModelToAsk(const AnswerServiceSettings& settings) {
    if (!settings.model.empty()) {
        return settings.model;
    }
    ModelList listed = FetchModelList(settings);
    return listed.models.empty() ? Text() : std::move(listed.models.front());
}

}  // namespace tavelo
