#include "history/HistoryStore.h"

#include "history/SqliteDatabase.h"

namespace tavelo {

bool IsKeeping(HistoryState state) {
    return state == HistoryState::kReady || state == HistoryState::kStartedAnew;
}

HistoryStore::HistoryStore(Text path) : path_(std::move(path)) {}
HistoryStore::~HistoryStore() = default;

HistoryState HistoryStore::State() const {
    return state_;
}
const Text& HistoryStore::Path() const {
    return path_;
}
Text HistoryStore::MovedAsidePath() const {
    return movedAside_;
}
void HistoryStore::SetKeeping(bool) {}
bool HistoryStore::Append(HistoryBubble&) {
    return false;
}
std::vector<HistoryBubble> HistoryStore::Before(std::int64_t, int) const {
    return {};
}
bool HistoryStore::HasBefore(std::int64_t) const {
    return false;
}
void HistoryStore::ForEach(const std::function<bool(const HistoryBubble&)>&) const {}
std::vector<std::pair<Text, Text>> HistoryStore::RecentExchanges(int) const {
    return {};
}
bool HistoryStore::Clear() {
    return false;
}
std::int64_t HistoryStore::Count() const {
    return 0;
}

}  // namespace tavelo
