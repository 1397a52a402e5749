#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "SettingsSaverValues.h"
#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"
#include "support/KilledChild.h"
#include "support/TempDir.h"

namespace tavelo {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::SaverValue;
using test::TempDir;

constexpr int kKills = 150;
// The longest wait for a saver to finish its first save: generous for a loaded machine.
constexpr int kStartTimeoutMs = 60'000;

// A settings saver (tavelo_settings_saver) running on a run directory; killed with SIGKILL
// and reaped when it goes, if the test has not done so.
class Saver {
public:
    Saver(const fs::path& directory, std::uint64_t firstGeneration)
        : child_({TAVELO_SETTINGS_SAVER, directory.string(), std::to_string(firstGeneration)}) {}

    // True once the saver has finished its first save.
    bool WaitUntilSaving() { return child_.WaitForOutput(kStartTimeoutMs); }

    // Kills it and waits for it; true when it was the kill that ended it.
    bool KillAndReap() { return child_.KillAndReap(); }

private:
    test::KilledChild child_;
};

// The generation that a saver's value names, or nothing when the value is none of its.
std::uint64_t GenerationOf(std::string_view key, std::string_view value) {
    const std::string prefix = std::string(key) + "#";
    if (!value.starts_with(prefix)) {
        return UINT64_MAX;
    }
    value.remove_prefix(prefix.size());
    std::uint64_t generation = 0;
    std::size_t digits = 0;
    for (; digits < value.size() && value[digits] >= '0' && value[digits] <= '9'; ++digits) {
        generation = generation * 10 + static_cast<std::uint64_t>(value[digits] - '0');
    }
    return digits > 0 ? generation : UINT64_MAX;
}

// The file holds the section and the three keys in the order of the first save, each with a
// whole value of some save (name1 written first, so never older than name2, nor name2 than
// name3), and the program reads the same values.
testing::AssertionResult HoldsWholeSaves(const fs::path& file) {
    const std::string content = ReadFileBytes(file);
    std::string expected = "[pz]\r\n";
    std::uint64_t newer = UINT64_MAX;
    for (const std::string_view key : {kNicknameKey, kBotAvatarKey, kOwnAvatarKey}) {
        const Text value = ReadSetting(key);
        const std::uint64_t generation = GenerationOf(key, value);
        if (generation == UINT64_MAX || value != SaverValue(key, generation)) {
            return testing::AssertionFailure() << key << " is no whole value: " << value;
        }
        if (generation > newer) {
            return testing::AssertionFailure() << key << " is newer than the key before it";
        }
        newer = generation;
        expected += std::string(key) + "=" + value + "\r\n";
    }
    if (content != expected) {
        return testing::AssertionFailure() << "the file is not just the three keys:\n" << content;
    }
    return testing::AssertionSuccess();
}

// A process saving the settings in a loop, killed (SIGKILL) at random moments: whatever the
// moment, the file holds whole values of whole saves. (A kill seldom leaves the writer's
// temporary file behind, so the clean-up of one is tested where it can be made to happen:
// FileAttributesTest.WriteRemovesTheTemporariesOfWritersThatAreGone.)
TEST(SettingsFileKill, EveryKillDuringSavesLeavesWholeValues) {
    TempDir dir;
    OverrideRunDirectory(dir.path().string());
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Up to about two saves of three keys each; some kills land before a save has begun.
    std::uniform_int_distribution<int> delayUs(0, 8000);

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Saver saver(dir.path(), static_cast<std::uint64_t>(kill) * 1'000'000);
        ASSERT_TRUE(saver.WaitUntilSaving());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ASSERT_TRUE(saver.KillAndReap());
        ASSERT_TRUE(HoldsWholeSaves(dir / "chat.ini"));
    }
    OverrideRunDirectory("");
}

}  // namespace
}  // namespace tavelo
