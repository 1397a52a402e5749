#include "app/AnswerRequest.h"

#include "answer/AnswerLookup.h"
#include "answer/BotReply.h"
#include "platform/WorkerThread.h"

namespace tavelo {

bool StartAnswerLookup(const std::shared_ptr<AnswerSlot>& slot, std::string_view question,
                       std::string_view botNickname) {
    // The worker holds only its own slot reference and its copies of the texts, so it may
    // outlive the send that started it, and the window too.
    const WorkerHandle worker = StartWorker(
        [slot](const std::vector<WorkerValue>& values) {
            const auto text = [&values](std::size_t i) {
                return i < values.size() ? values[i].bytes : Text();
            };
            AnswerWorker(slot, text(0), text(1));
            return 0;
        },
        {}, {TextArgument(question), TextArgument(botNickname)});
    if (worker) {
        return true;  // nobody waits on the thread: the handle is given up here
    }
    slot->Publish(BotReply({}));
    return false;
}

}  // namespace tavelo
