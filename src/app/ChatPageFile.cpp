#include "app/ChatPageFile.h"

#include <QtGlobal>

#include "app/EarlierChatPages.h"
#include "page/ChatPage.h"
#include "platform/FileLocations.h"
#include "platform/FileSystem.h"

namespace tavelo {

namespace {

constexpr std::uint32_t kChatPageAttributes =
    kFileReadOnly | kFileHidden | kFileSystem | kFileArchive;

}  // namespace

Text ChatPagePath() {
    return ProgramFileLocations().pageFile;
}

void WriteChatPageFile() {
    const Text path = ChatPagePath();
    const std::string_view page = ChatPageBytes();
    if (GetFileAttributes(path) == kInvalidFileAttributes) {
        WriteFileRefusingReadOnly(path, page);
        SetFileAttributes(path, kChatPageAttributes);
        return;
    }
    const std::optional<ByteArray> kept = ReadWholeFile(path);
    if (!kept) {
        return;
    }
    if (*kept != page && IsEarlierChatPage(*kept)) {
        // Our own write refuses a read-only file: the mark comes off for the write and goes
        // back on with the others.
        if (!SetFileAttributes(path, kChatPageAttributes & ~kFileReadOnly) ||
            !WriteFileRefusingReadOnly(path, page)) {
            qInfo("Tavelo: the chat page %s of an earlier version could not be replaced",
                  path.c_str());
        }
    } else if (*kept != page) {
        qInfo("Tavelo: the chat page %s was changed since Tavelo wrote it; it is kept as it is",
              path.c_str());
    }
    SetFileAttributes(path, kChatPageAttributes);
}

}  // namespace tavelo
