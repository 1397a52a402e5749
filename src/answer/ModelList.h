// The models an OpenAI-compatible service offers: "GET {url}/models".
#pragma once

#include <vector>

#include "settings/AnswerServiceSettings.h"
#include "text/Text.h"

namespace tavelo {

struct ModelList {
    std::vector<Text> models;  // in the service's order
    Text problem;  // one line of plain Chinese saying why there is none; empty on success
};

// GET {url}/models, under the same address rules, key and time-out as the chat completions.
// Reads the answer shapes {"data":[{"id":…}]} and a bare array (of objects with "id", or of
// strings). Blocking; call it off the window thread.
ModelList FetchModelList(const AnswerServiceSettings& settings);

// The model that a question asks: the one set, or with none set the first one that the service
// lists (empty when it lists none). Blocking, as FetchModelList.
Text ModelToAsk(const AnswerServiceSettings& settings);

}  // namespace tavelo
