// What the keyring adds to each question: the key's lookup in a real GNOME Keyring daemon (on
// a session bus of the benchmark's own), beside the lookup where no keyring or no bus is, and
// a key saved into the keyring. Each configuration brings up its own bus once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "keyring/ServiceKeyring.h"
#include "support/SessionBus.h"

namespace {

using tavelo::test::SessionBus;

constexpr const char* kUrl = "http://127.0.0.1:8080/v1";
constexpr int kTimeoutMs = 5000;

// One bus for all the runs of a configuration: starting a keyring daemon is not measured.
SessionBus& Bus(SessionBus::Kind kind) {
    static std::unique_ptr<SessionBus> bus;
    static SessionBus::Kind current = SessionBus::Kind::kNoBus;
    if (bus == nullptr || current != kind) {
        bus.reset();
        bus = std::make_unique<SessionBus>(kind);
        current = kind;
    }
    return *bus;
}

void BM_LookupInKeyring(benchmark::State& state) {
    if (!SessionBus::Installed(SessionBus::Kind::kKeyring) ||
        !Bus(SessionBus::Kind::kKeyring).Ready() ||
        tavelo::StoreServiceKey(kUrl, "sk-bench-1234") != tavelo::KeyringOutcome::kDone) {
        state.SkipWithError("no keyring");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavelo::LookupServiceKey(kUrl, kTimeoutMs));
    }
}
BENCHMARK(BM_LookupInKeyring)->Unit(benchmark::kMillisecond);

void BM_StoreInKeyring(benchmark::State& state) {
    if (!SessionBus::Installed(SessionBus::Kind::kKeyring) ||
        !Bus(SessionBus::Kind::kKeyring).Ready()) {
        state.SkipWithError("no keyring");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavelo::StoreServiceKey(kUrl, "sk-bench-5678"));
    }
}
BENCHMARK(BM_StoreInKeyring)->Unit(benchmark::kMillisecond);

void BM_LookupWithoutAKeyringOnTheBus(benchmark::State& state) {
    if (!SessionBus::Installed(SessionBus::Kind::kNoKeyring) ||
        !Bus(SessionBus::Kind::kNoKeyring).Ready()) {
        state.SkipWithError("no bus");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavelo::LookupServiceKey(kUrl, kTimeoutMs));
    }
}
BENCHMARK(BM_LookupWithoutAKeyringOnTheBus)->Unit(benchmark::kMillisecond);

void BM_LookupWithoutABus(benchmark::State& state) {
    Bus(SessionBus::Kind::kNoBus);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tavelo::LookupServiceKey(kUrl, kTimeoutMs));
    }
}
BENCHMARK(BM_LookupWithoutABus)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
