#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the core under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, then everything, windows included;
# each window test program starts a virtual screen (Xvfb) of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

jobs=$(nproc)
# Every test has a time-out of its own; this one is for a test added without one, so that a
# hang fails the run in minutes.
ctest_options=(-j "$jobs" --timeout 300 --output-on-failure --no-tests=error)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== core under AddressSanitizer and UndefinedBehaviorSanitizer"
# One build for this pass and the event-loop window tests below: the core and the test support
# are compiled with these sanitizers once for both.
tavelo_build build-asan -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=address,undefined \
    -- tavelo_core_tests tavelo_keyring_tests tavelo_make_decor_pictures \
    tavelo_make_settings_buttons tavelo_gui_tests
ctest --test-dir "$TAVELO_ROOT/build-asan" -L core "${ctest_options[@]}"

echo "== event-loop window tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# Handlers that destroy what an event loop still uses, and waits that outlive their objects,
# show only under a sanitizer: the window tests of the input box, the pauses, the waits, the
# message flow and the smart-reply dialog run once more, built with one. Two checks are off
# in this pass, for faults of the system's libraries that are not built with the sanitizer:
# leaks (D-Bus keeps memory to the end of the process) and new/delete size mismatches (Qt
# WebEngine's own, when a page goes away).
event_loop_suites="KeyEditBoxTest.*:*KeyCodesAndModifiers*:*EnterBreaksTheLine*"
event_loop_suites+=":WakeableWait.*:PacedWait.*:*PacedWaitLength*"
event_loop_suites+=":ProcessPendingEvents.*:LoadModal.*"
event_loop_suites+=":MessageFlowTest.*:*MessageExchange*:*NothingToSend*"
# The smart-reply dialog: results of worker threads coming back to a dialog that may be gone.
event_loop_suites+=":SmartReplyTest.*"
ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1 timeout 900 \
    "$TAVELO_ROOT/build-asan/tests/gui/tavelo_gui_tests" --gtest_filter="$event_loop_suites"

echo "== core under ThreadSanitizer"
tavelo_build build-tsan -DTAVELO_GUI=OFF -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=thread
ctest --test-dir "$TAVELO_ROOT/build-tsan" "${ctest_options[@]}"

echo "== formatting and clang-tidy"
"$TAVELO_ROOT/scripts/check-style.sh" "$TAVELO_ROOT/build"

echo "== everything"
ctest --test-dir "$TAVELO_ROOT/build" "${ctest_options[@]}"

echo "== fuzzing"
# Every fuzz target for a minute from its seed corpus, after the inputs that once broke one;
# a crash fails the run and its input is kept (see scripts/fuzz.sh).
"$TAVELO_ROOT/scripts/fuzz.sh" 60
