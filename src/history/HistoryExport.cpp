#include "history/HistoryExport.h"

namespace tavelo {

Text HistoryTextLine(const HistoryBubble&) {
    return {};
}

Text HistoryAsText(const std::vector<HistoryBubble>&) {
    return {};
}

std::string HistoryHtmlWriter::Begin() const {
    return {};
}

std::string HistoryHtmlWriter::Bubble(const HistoryBubble&) {
    return {};
}

std::string HistoryHtmlWriter::End() const {
    return {};
}

std::string HistoryAsHtml(const std::vector<HistoryBubble>&) {
    return {};
}

}  // namespace tavelo
