#!/usr/bin/env bash
# The house rules a compiler does not check: every tracked C++ source formatted with the
# repository's .clang-format, and clang-tidy (with the checked-in .clang-tidy) finding nothing
# in the core libraries. Needs the compile commands of a configured build (default: build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cd "$root"

echo "-- clang-format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "-- clang-tidy on the core"
# The core: the Qt-free folders, the settings file and the message flow's Qt-free part.
git ls-files 'src/text/*.cpp' 'src/platform/*.cpp' 'src/json/*.cpp' 'src/answer/*.cpp' \
    'src/page/*.cpp' 'src/keyring/*.cpp' src/settings/SettingsFile.cpp src/settings/AnswerServiceSettings.cpp \
    src/app/AnswerRequest.cpp src/app/TypingPause.cpp |
    xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet 2> >(grep -v "warnings generated" >&2)
