#include "app/ChatPageFile.h"

#include <cstdio>
#include <string>

#include "app/EarlierChatPages.h"
#include "page/ChatPage.h"
#include "platform/FileLocations.h"
#include "platform/FileSystem.h"

namespace tavelo {

namespace {

constexpr std::uint32_t kChatPageAttributes =
    kFileReadOnly | kFileHidden | kFileSystem | kFileArchive;

// One line on standard error, where a program started from a terminal or by the desktop
// (into the session's journal) has its messages.
void Say(const std::string& line) {
    std::fprintf(stderr, "Tavelo: %s\n", line.c_str());
    std::fflush(stderr);
}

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
            Say("the chat page " + path + " of an earlier version could not be replaced");
        }
    } else if (*kept != page) {
        Say("the chat page " + path + " was changed since Tavelo wrote it; it is kept as it is");
    }
    SetFileAttributes(path, kChatPageAttributes);
}

}  // namespace tavelo
