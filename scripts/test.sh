#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the core under AddressSanitizer and
# UndefinedBehaviorSanitizer, then under ThreadSanitizer, then everything, windows included;
# each window test program starts a virtual screen (Xvfb) of its own.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

echo "== core under AddressSanitizer and UndefinedBehaviorSanitizer"
tavelo_build build-asan -DTAVELO_GUI=OFF -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=address,undefined
ctest --test-dir "$TAVELO_ROOT/build-asan" -j "$jobs" --output-on-failure --no-tests=error

echo "== core under ThreadSanitizer"
tavelo_build build-tsan -DTAVELO_GUI=OFF -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=thread
ctest --test-dir "$TAVELO_ROOT/build-tsan" -j "$jobs" --output-on-failure --no-tests=error

echo "== event-loop window tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# Handlers that destroy what an event loop still uses, and waits that outlive their objects,
# show only under a sanitizer: the window tests of the input box, the pauses, the waits, the
# message flow and the smart-reply dialog run once more, built with one. Two checks are off
# in this pass, for faults of the system's libraries that are not built with the sanitizer:
# leaks (D-Bus keeps memory to the end of the process) and new/delete size mismatches (Qt
# WebEngine's own, when a page goes away).
tavelo_build build-asan-gui -DTAVELO_BENCH=OFF -DTAVELO_SANITIZE=address,undefined \
    -- tavelo_gui_tests
event_loop_suites="KeyEditBoxTest.*:*KeyCodesAndModifiers*:*EnterBreaksTheLine*"
event_loop_suites+=":WakeableWait.*:PacedWait.*:*PacedWaitLength*"
event_loop_suites+=":ProcessPendingEvents.*:LoadModal.*"
event_loop_suites+=":MessageFlowTest.*:*MessageExchange*:*NothingToSend*"
# The smart-reply dialog: results of worker threads coming back to a dialog that may be gone.
event_loop_suites+=":SmartReplyTest.*"
ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1 timeout 900 \
    "$TAVELO_ROOT/build-asan-gui/tests/gui/tavelo_gui_tests" --gtest_filter="$event_loop_suites"

echo "== formatting and clang-tidy"
"$TAVELO_ROOT/scripts/check-style.sh" "$TAVELO_ROOT/build"

echo "== everything"
ctest --test-dir "$TAVELO_ROOT/build" -j "$jobs" --output-on-failure --no-tests=error

echo "== fuzzing"
# Every fuzz target for a minute from its seed corpus, after the inputs that once broke one;
# a crash fails the run and its input is kept (see scripts/fuzz.sh).
"$TAVELO_ROOT/scripts/fuzz.sh" 60
