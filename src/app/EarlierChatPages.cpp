/*
 * Tells whether given bytes are a chat page that an earlier version wrote, by comparing their
 * SHA-256 with a built-in list of one hash per line.
 */
#include "app/EarlierChatPages.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include "embedded/EarlierChatPageHashes.h"

namespace tavelo {

namespace {

constexpr std::size_t kHashDigits = 64;

}  // namespace

// toHex gives lower-case digits, so the list has to be in lower case for the comparison below to
// match.
std::string Sha256Hex(std::string_view bytes) {
    return QCryptographicHash::hash(
               QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

bool IsEarlierChatPage(std::string_view bytes) {
    const std::string hash = Sha256Hex(bytes);
    // One page a line: its hash first; lines starting with '#' are comments.
    std::string_view list = embedded::EarlierChatPageHashes();
    while (!list.empty()) {
        const std::size_t end = list.find('\n');
        const std::string_view line = list.substr(0, end);
        // A last line without '\n' is taken whole, and the list becomes empty.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        // Lines shorter than 64 characters and '#' lines are skipped. Anything after the first 64
        // characters is ignored, so a line may carry a note.
        if (line.size() >= kHashDigits && !line.starts_with('#') &&
            line.substr(0, kHashDigits) == hash) {
            return true;
        }
    }
    return false;
}

}  // namespace tavelo
