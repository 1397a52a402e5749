// The answer service's key in a real GNOME Keyring daemon on a session bus of the test's own,
// and in the settings file when no keyring serves.
#include "answer/ServiceKey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "answer/AnswerLookup.h"
#include "answer/ChatHistory.h"
#include "keyring/ServiceKeyring.h"
#include "platform/FileSystem.h"
#include "support/HttpsTestServer.h"
#include "support/SessionBus.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::HttpsTestServer;
using test::RecordedRequest;
using test::SessionBus;
using test::TestReply;

// Generous time for a real daemon to answer. The silent-keyring test uses 300 ms instead, to show
// that a lookup gives up in time.
constexpr int kLookupMs = 5000;

// A run directory holding chat.ini, a local chat completions service that records what
// arrives, and a session bus of the kind the test asks for.
class ServiceKeyTest : public ::testing::Test {
protected:
    // Call first in every test. Besides starting the bus, it points the run directory at this
    // test's temp dir and sets the reply that LookupAnswer expects.
    void SetUpBus(SessionBus::Kind kind) {
        if (!SessionBus::Installed(kind)) {
            GTEST_SKIP() << "gnome-keyring or D-Bus is not installed";
        }
        bus_.emplace(kind);
        ASSERT_TRUE(bus_->Ready());
        OverrideRunDirectory(dir_.path().string());
        // Each test starts with an empty chat history, and TearDown empties it again after the
        // test.
        RunHistory().Clear();
        // Every question is answered "ok". AuthorizationOfAQuestion checks for that answer before
        // it reads the header.
        server_.SetReply({.status = 200,
                          .headers = {{"Content-Type", "application/json"}},
                          .body = R"({"choices":[{"message":{"content":"ok"}}]})"});
        url_ = server_.Url("/v1");
    }
    void TearDown() override {
        RunHistory().Clear();
        OverrideRunDirectory("");
    }

    void WriteSettings(const std::string& bytes) const {
        // Starts the file at 0644, so a later mode of 0600 proves that the key save narrowed the
        // permissions itself.
        test::WriteFileBytes(file_, bytes);
        ::chmod(file_.c_str(), 0644);
    }
    std::string Settings() const { return test::ReadFileBytes(file_); }
    unsigned Mode() const {
        struct stat status {};
        // Returns only the permission bits. If stat fails it returns 0, which never equals an
        // expected mode.
        return ::stat(file_.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
    }

    // Asks one question as the chat window's worker does, and gives the Authorization
    // header that reached the service.
    std::optional<std::string> AuthorizationOfAQuestion() {
        // The count is taken before the question, so the check below demands exactly one new
        // request per question.
        const std::size_t before = server_.Requests().size();
        EXPECT_EQ(LookupAnswer("q"), "ok");
        const auto requests = server_.Requests();
        EXPECT_EQ(requests.size(), before + 1);
        // Returns std::nullopt when the request had no Authorization header. Tests compare against
        // that to mean the question went out without a key.
        return requests.back().Header("Authorization");
    }

    // True when no file of the keyring holds `secret` in clear.
    bool KeyringFilesHide(const std::string& secret) const {
        // The flag makes an empty keyring directory count as a failure. Otherwise a keyring that
        // stored nothing on disk would pass.
        bool any = false;
        for (const auto& entry : fs::directory_iterator(bus_->KeyringDirectory())) {
            any = true;
            if (test::ReadFileBytes(entry.path()).find(secret) != std::string::npos) {
                return false;
            }
        }
        return any;
    }

    // Optional because the bus kind is only known when the test calls SetUpBus, after the fixture
    // is built.
    std::optional<SessionBus> bus_;
    test::TempDir dir_;
    // Built from dir_, so it must stay declared after dir_.
    fs::path file_ = dir_ / "chat.ini";
    HttpsTestServer server_{HttpsTestServer::Mode::kPlainHttp};
    std::string url_;
};

TEST_F(ServiceKeyTest, KeyringHoldsTheKeyThroughStoreLookupReplaceAndRemove) {
    SetUpBus(SessionBus::Kind::kKeyring);
    WriteSettings("[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\n");
    const std::string before = Settings();
    ASSERT_TRUE(KeyringAvailable(kLookupMs));

    // With a working keyring, the save leaves chat.ini exactly as it was: no key line is added.
    EXPECT_EQ(SaveServiceKey(url_, "sk-first-1111"), KeyPlace::kKeyring);
    EXPECT_EQ(Settings(), before);  // no "key" line, nothing else touched
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), "sk-first-1111");
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-first-1111");
    EXPECT_TRUE(KeyringFilesHide("sk-first-1111"));

    EXPECT_EQ(SaveServiceKey(url_, "sk-second-2222"), KeyPlace::kKeyring);
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), "sk-second-2222");
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-second-2222");
    EXPECT_EQ(Settings(), before);

    // Saving an empty key removes the stored key and reports kNowhere. Later questions then carry
    // no Authorization header.
    EXPECT_EQ(SaveServiceKey(url_, ""), KeyPlace::kNowhere);
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), std::nullopt);
    EXPECT_EQ(AuthorizationOfAQuestion(), std::nullopt);
    EXPECT_EQ(Settings(), before);
}

TEST_F(ServiceKeyTest, EachServiceAddressHasAKeyOfItsOwn) {
    SetUpBus(SessionBus::Kind::kKeyring);

    // StoreServiceKey talks to the keyring only and reports a KeyringOutcome. SaveServiceKey, by
    // contrast, picks a place.
    ASSERT_EQ(StoreServiceKey("https://a.example/v1", "sk-a"), KeyringOutcome::kDone);
    ASSERT_EQ(StoreServiceKey("https://b.example/v1", "sk-b"), KeyringOutcome::kDone);

    // Keys are told apart by the full service URL. An unknown URL finds nothing, and removing one
    // URL's key leaves the others.
    EXPECT_EQ(LookupServiceKey("https://a.example/v1", kLookupMs), "sk-a");
    EXPECT_EQ(LookupServiceKey("https://b.example/v1", kLookupMs), "sk-b");
    EXPECT_EQ(LookupServiceKey("https://c.example/v1", kLookupMs), std::nullopt);
    EXPECT_EQ(RemoveServiceKey("https://a.example/v1"), KeyringOutcome::kDone);
    EXPECT_EQ(LookupServiceKey("https://a.example/v1", kLookupMs), std::nullopt);
    EXPECT_EQ(LookupServiceKey("https://b.example/v1", kLookupMs), "sk-b");
}

TEST_F(ServiceKeyTest, KeyInTheSettingsFileMovesToTheKeyringOnSave) {
    SetUpBus(SessionBus::Kind::kKeyring);
    WriteSettings("[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ +
                  "\r\nmodel=m\r\nkey=sk-moving-3333\r\ntimeout=60\r\n; mine\r\n");

    // Saving the same key that chat.ini already holds moves it. The key= line goes, and every
    // other line stays, including the comment and the CRLF endings.
    EXPECT_EQ(SaveServiceKey(url_, "sk-moving-3333"), KeyPlace::kKeyring);

    EXPECT_EQ(Settings(), "[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ +
                              "\r\nmodel=m\r\ntimeout=60\r\n; mine\r\n");
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), "sk-moving-3333");
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-moving-3333");
}

// A non-empty key= line in chat.ini is used ahead of the keyring. An empty key= line counts as no
// key, so the keyring's key is used.
TEST_F(ServiceKeyTest, HandWrittenKeyInTheSettingsFileWinsOverTheKeyrings) {
    SetUpBus(SessionBus::Kind::kKeyring);
    ASSERT_EQ(StoreServiceKey(url_, "sk-keyring-4444"), KeyringOutcome::kDone);

    WriteSettings("[answer]\nurl=" + url_ + "\nmodel=m\nkey=sk-by-hand-5555\n");
    EXPECT_EQ(ServiceKeyFor(ReadAnswerServiceSettings(), kLookupMs), "sk-by-hand-5555");
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-by-hand-5555");

    WriteSettings("[answer]\nurl=" + url_ + "\nmodel=m\nkey=\n");
    EXPECT_EQ(ServiceKeyFor(ReadAnswerServiceSettings(), kLookupMs), "sk-keyring-4444");
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-keyring-4444");
}

// A locked keyring (nobody can answer its unlock prompt here) neither blocks nor loses a key:
// the lookup gives nothing in time, and a save keeps the key in the settings file.
TEST_F(ServiceKeyTest, LockedKeyringLeavesTheKeyInTheSettingsFile) {
    SetUpBus(SessionBus::Kind::kKeyring);
    ASSERT_EQ(StoreServiceKey(url_, "sk-locked-away"), KeyringOutcome::kDone);
    ASSERT_TRUE(bus_->LockKeyring());
    WriteSettings("[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\n");

    // The lookup comes back empty within kLookupMs rather than waiting on the unlock prompt.
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), std::nullopt);
    // The save falls back to chat.ini: it appends key= at the end of [answer] and narrows the file
    // to 0600.
    EXPECT_EQ(SaveServiceKey(url_, "sk-new-6666"), KeyPlace::kSettingsFile);

    EXPECT_EQ(Settings(), "[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\nkey=sk-new-6666\r\n");
    EXPECT_EQ(Mode(), 0600U);
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-new-6666");
}

// A keyring that takes calls and never answers (as one waiting on an unlock prompt that nobody
// answers) holds nothing up for longer than the time given: the question goes out without a
// key within its own time limit.
TEST_F(ServiceKeyTest, SilentKeyringIsGivenUpOnInTime) {
    // KeyringAvailable still reports true here, yet lookup, store and remove each give up after
    // their 300 ms and report nothing or kFailed. The timeout=1 setting bounds the question
    // itself.
    SetUpBus(SessionBus::Kind::kSilentKeyring);
    WriteSettings("[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\ntimeout=1\r\n");

    EXPECT_TRUE(KeyringAvailable(kLookupMs));
    EXPECT_EQ(LookupServiceKey(url_, 300), std::nullopt);
    EXPECT_EQ(StoreServiceKey(url_, "sk-unheard", 300), KeyringOutcome::kFailed);
    EXPECT_EQ(RemoveServiceKey(url_, 300), KeyringOutcome::kFailed);
    EXPECT_EQ(AuthorizationOfAQuestion(), std::nullopt);
}

struct NoKeyringCase {
    const char* name;
    SessionBus::Kind kind;
};

void PrintTo(const NoKeyringCase& row, std::ostream* os) {
    *os << row.name;
}

// The same fixture, run once per bus kind that offers no keyring.
class NoKeyringTest : public ServiceKeyTest, public ::testing::WithParamInterface<NoKeyringCase> {};

// With no keyring, the key goes into [answer] of chat.ini with mode 0600. Saving an empty key then
// removes that line, which restores the file byte for byte.
TEST_P(NoKeyringTest, KeyGoesIntoTheSettingsFileForItsOwnerOnly) {
    SetUpBus(GetParam().kind);
    WriteSettings("[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\n");

    EXPECT_FALSE(KeyringAvailable(kLookupMs));
    EXPECT_EQ(StoreServiceKey(url_, "sk-x"), KeyringOutcome::kNoService);
    EXPECT_EQ(LookupServiceKey(url_, kLookupMs), std::nullopt);

    EXPECT_EQ(SaveServiceKey(url_, "sk-file-7777"), KeyPlace::kSettingsFile);
    EXPECT_EQ(Settings(), "[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ +
                              "\r\nmodel=m\r\nkey=sk-file-7777\r\n");
    EXPECT_EQ(Mode(), 0600U);
    EXPECT_EQ(AuthorizationOfAQuestion(), "Bearer sk-file-7777");

    EXPECT_EQ(SaveServiceKey(url_, ""), KeyPlace::kNowhere);
    EXPECT_EQ(Settings(), "[pz]\r\nname1=bot\r\n[answer]\r\nurl=" + url_ + "\r\nmodel=m\r\n");
    EXPECT_EQ(AuthorizationOfAQuestion(), std::nullopt);
}

// Two ways of having no keyring: a bus with no keyring service on it, and no session bus at all.
INSTANTIATE_TEST_SUITE_P(
    Buses, NoKeyringTest,
    ::testing::Values(NoKeyringCase{"bus_without_a_keyring", SessionBus::Kind::kNoKeyring},
                      NoKeyringCase{"no_session_bus", SessionBus::Kind::kNoBus}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
