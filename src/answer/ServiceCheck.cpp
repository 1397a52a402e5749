#include "answer/ServiceCheck.h"

namespace tavelo {

ServiceCheck CheckChatService(const AnswerServiceSettings&) {
    return {};
}

}  // namespace tavelo
