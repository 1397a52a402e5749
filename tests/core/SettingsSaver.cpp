// The kill test's child: saves the settings as the settings window does, generation after
// generation, until it is killed. Writes one byte to its standard output once the first save
// is complete.
//
//   tavelo_settings_saver RUN_DIRECTORY FIRST_GENERATION
#include <unistd.h>

#include <cstdint>
#include <string>

#include "SettingsSaverValues.h"
#include "platform/FileSystem.h"
#include "settings/SettingsFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    tavelo::OverrideRunDirectory(argv[1]);
    bool announced = false;
    for (std::uint64_t generation = std::stoull(argv[2]);; ++generation) {
        for (const std::string_view key :
             {tavelo::kNicknameKey, tavelo::kBotAvatarKey, tavelo::kOwnAvatarKey}) {
            tavelo::WriteSetting(key, tavelo::test::SaverValue(key, generation));
        }
        tavelo::HideSettingsFile();
        if (!announced) {
            announced = ::write(STDOUT_FILENO, "s", 1) == 1;
        }
    }
}
