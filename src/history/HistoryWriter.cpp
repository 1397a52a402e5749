#include "history/HistoryWriter.h"

namespace tavelo {

HistoryWriter::HistoryWriter(std::shared_ptr<HistoryStore> store,
                             std::function<void(HistoryState)> onStateChange)
    : store_(std::move(store)), onStateChange_(std::move(onStateChange)) {}
HistoryWriter::~HistoryWriter() = default;
void HistoryWriter::Append(HistoryBubble bubble) {
    store_->Append(bubble);
}
void HistoryWriter::Flush() {}
void HistoryWriter::Run() {}

}  // namespace tavelo
