// The chat page file at start after an upgrade: an unchanged page of an earlier version is
// replaced by this version's, anything else is kept, for an installed and a portable program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ChatPageFile.h"
#include "app/EarlierChatPages.h"
#include "page/ChatPage.h"
#include "platform/FileLocations.h"
#include "platform/FileSystem.h"
#include "support/TempDir.h"
#include "support/UserHome.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

constexpr std::uint32_t kPageMarks = kFileReadOnly | kFileHidden | kFileSystem | kFileArchive;

const fs::path kEarlierPages = TAVELO_EARLIER_PAGES_DIR;
// The oldest and the newest page that main has carried, as kept under tests/data.
const fs::path kOldestPage = kEarlierPages / "ct7-2026-12-11-03ce550.html";
const fs::path kNewestPage = kEarlierPages / "ct7-2026-12-12-fd39d6f.html";

std::string Edited(std::string page) {
    const auto bodyEnd = page.rfind("</body>");
    page.insert(bodyEnd == std::string::npos ? page.size() : bodyEnd, "<p>mine</p>");
    return page;
}

// Whether this file system keeps the hidden, system and archive marks (tmpfs keeps no user
// extended attributes on some kernels).
bool KeepsDosMarks(const fs::path& directory) {
    const Text probe = (directory / "probe").string();
    WriteFileBytes(probe, "x");
    SetFileAttributes(probe, kFileHidden);
    const bool kept = GetFileAttributes(probe) == kFileHidden;
    fs::remove(probe);
    return kept;
}

// What the process writes to its standard error while the object lives, kept in a file.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int capture = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(capture, STDERR_FILENO);
        close(capture);
    }
    ~StandardErrorCapture() { Stop(); }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Ends the capture and gives its lines.
    std::vector<std::string> Lines() {
        Stop();
        std::vector<std::string> lines;
        std::istringstream text(ReadFileBytes(file_));
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

private:
    void Stop() {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, STDERR_FILENO);
            close(saved_);
            saved_ = -1;
        }
    }

    fs::path file_;
    int saved_ = -1;
};

enum class Kept { Missing, Directory, Page };

struct PageCase {
    const char* name;
    Kept kept;
    std::string bytes;  // the kept page's content (Kept::Page)
    bool marked;        // whether the kept page carries the page marks
    bool replaced;      // whether the start puts this version's page in its place
    bool logged;        // whether the start says one line about the page
};

enum class Where { Installed, Portable };

struct UpgradeCase {
    PageCase page;
    Where where;
};

void PrintTo(const UpgradeCase& c, std::ostream* out) {
    *out << (c.where == Where::Installed ? "installed " : "portable ") << c.page.name;
}

std::vector<PageCase> PageCases() {
    const std::string oldest = ReadFileBytes(kOldestPage);
    const std::string newest = ReadFileBytes(kNewestPage);
    const std::string current(ChatPageBytes());
    return {
        {"oldest_earlier_page", Kept::Page, oldest, true, true, false},
        {"newest_earlier_page", Kept::Page, newest, true, true, false},
        // A user who took the read-only mark off but changed nothing.
        {"earlier_page_unmarked", Kept::Page, oldest, false, true, false},
        {"oldest_page_edited", Kept::Page, Edited(oldest), true, false, true},
        {"newest_page_edited", Kept::Page, Edited(newest), true, false, true},
        {"edited_page_unmarked", Kept::Page, Edited(newest), false, false, true},
        {"current_page", Kept::Page, current, true, false, false},
        {"empty_page", Kept::Page, "", true, false, true},
        {"missing_page", Kept::Missing, "", false, true, false},
        {"directory_in_its_place", Kept::Directory, "", false, false, false},
    };
}

std::vector<UpgradeCase> UpgradeCases() {
    std::vector<UpgradeCase> cases;
    for (const Where where : {Where::Installed, Where::Portable}) {
        for (const PageCase& page : PageCases()) {
            cases.push_back({page, where});
        }
    }
    return cases;
}

class ChatPageUpgradeTest : public ::testing::TestWithParam<UpgradeCase> {
protected:
    void SetUp() override {
        ASSERT_FALSE(ReadFileBytes(kOldestPage).empty()) << kOldestPage;
        ASSERT_FALSE(ReadFileBytes(kNewestPage).empty()) << kNewestPage;
        if (GetParam().where == Where::Installed) {
            // The program directory of an installed tree: the page goes to the user's data
            // directory.
            const fs::path bin = dir_ / "usr/bin";
            const fs::path entry = (bin / std::string(kInstalledDesktopEntry)).lexically_normal();
            fs::create_directories(entry.parent_path());
            WriteFileBytes(entry, "[Desktop Entry]\n");
            OverrideRunDirectory(bin.string());
            page_ = home_ / ".local/share/tavelo/ct7.html";
        } else {
            OverrideRunDirectory(dir_.path().string());
            page_ = dir_ / "ct7.html";
        }
        fs::create_directories(page_.parent_path());
    }

    void TearDown() override { OverrideRunDirectory({}); }

    TempDir dir_;
    test::UserHome home_;
    fs::path page_;
};

TEST_P(ChatPageUpgradeTest, StartPutsThePageInPlace) {
    const PageCase& c = GetParam().page;
    switch (c.kept) {
        case Kept::Missing:
            break;
        case Kept::Directory:
            fs::create_directory(page_);
            break;
        case Kept::Page:
            WriteFileBytes(page_, c.bytes);
            if (c.marked) {
                ASSERT_TRUE(SetFileAttributes(page_.string(), kPageMarks));
            }
            break;
    }
    ASSERT_EQ(ChatPagePath(), page_.string());

    StandardErrorCapture capture(dir_ / "stderr.txt");
    WriteChatPageFile();
    const std::vector<std::string> log = capture.Lines();
    fs::remove(dir_ / "stderr.txt");
    if (c.kept == Kept::Directory) {
        EXPECT_TRUE(fs::is_directory(page_));
        EXPECT_TRUE(fs::is_empty(page_));
        EXPECT_TRUE(log.empty());
        return;
    }
    const std::string expected = c.replaced ? std::string(ChatPageBytes()) : c.bytes;
    EXPECT_EQ(ReadFileBytes(page_), expected);
    const std::uint32_t marks = GetFileAttributes(page_.string());
    EXPECT_EQ(marks & kFileReadOnly, kFileReadOnly);
    if (KeepsDosMarks(page_.parent_path())) {
        EXPECT_EQ(marks, kPageMarks);
    }
    if (c.logged) {
        ASSERT_EQ(log.size(), 1u);
        EXPECT_NE(log.front().find(page_.string()), std::string::npos) << log.front();
        EXPECT_NE(log.front().find("kept"), std::string::npos) << log.front();
    } else {
        EXPECT_TRUE(log.empty()) << log.front();
    }
    // Nothing else is left beside the page (no temporary of the write).
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(page_.parent_path())) {
        if (entry.path().filename() != "ct7.html") {
            beside.push_back(entry.path().filename());
        }
    }
    EXPECT_TRUE(beside.empty()) << beside.front();
}

INSTANTIATE_TEST_SUITE_P(Starts, ChatPageUpgradeTest, ::testing::ValuesIn(UpgradeCases()),
                         [](const ::testing::TestParamInfo<UpgradeCase>& row) {
                             return std::string(row.param.where == Where::Installed ? "installed_"
                                                                                    : "portable_") +
                                    row.param.page.name;
                         });

// Every page kept as test data is one the list knows, so the table above covers real pages.
TEST(EarlierChatPagesTest, ListHoldsEveryKeptEarlierPage) {
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kEarlierPages)) {
        ++pages;
        EXPECT_TRUE(IsEarlierChatPage(ReadFileBytes(entry.path()))) << entry.path();
    }
    EXPECT_GE(pages, 2);
}

// The page this version carries becomes an earlier page with the next version: it has to be
// in the list from the start, or the next version would not recognise it.
TEST(EarlierChatPagesTest, ListHoldsThePageThisVersionCarries) {
    EXPECT_TRUE(IsEarlierChatPage(ChatPageBytes()))
        << "src/page/ct7.html changed: add this line to src/page/earlier-pages.sha256:\n"
        << Sha256Hex(ChatPageBytes()) << " <commit> <date>";
}

TEST(EarlierChatPagesTest, OtherBytesAreNoEarlierPage) {
    const std::string newest = ReadFileBytes(kNewestPage);
    EXPECT_FALSE(IsEarlierChatPage(Edited(newest)));
    EXPECT_FALSE(IsEarlierChatPage(newest.substr(0, newest.size() - 1)));
    EXPECT_FALSE(IsEarlierChatPage(""));
    // A comment line of the list is no hash.
    EXPECT_FALSE(IsEarlierChatPage("# Every chat page"));
}

}  // namespace
}  // namespace tavelo
