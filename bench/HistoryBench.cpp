// The history's own costs: what keeping one bubble costs the thread that shows it (the
// writer only queues), what the writer thread's write costs, a page of 20 bubbles from a
// history of 100,000, opening such a history, and the file's size beyond the texts.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "SampleHistory.h"
#include "history/BubbleTime.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

namespace {

namespace fs = std::filesystem;
using tavelo::HistoryBubble;
using tavelo::HistoryStore;

constexpr std::int64_t kLargeHistory = 100'000;
constexpr std::int64_t kEndMs = 1'797'076'800'000;

// A directory of its own under the temporary folder, removed at the end.
class BenchDirectory {
public:
    BenchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "tavelo-bench-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~BenchDirectory() { fs::remove_all(path_); }
    BenchDirectory(const BenchDirectory&) = delete;
    BenchDirectory& operator=(const BenchDirectory&) = delete;

    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// Histories of a given size, filled once for the whole run.
const std::string& HistoryOf(std::int64_t count) {
    static BenchDirectory directory;
    static std::map<std::int64_t, std::string> files;
    auto [it, added] = files.try_emplace(count, directory.File(std::to_string(count) + ".db"));
    if (added) {
        tavelo::FillHistory(it->second, count, kEndMs);
    }
    return it->second;
}

// The calling thread's cost of keeping a bubble: Append queues it for the writer thread.
void BM_WriterAppend(benchmark::State& state) {
    BenchDirectory directory;
    auto store = std::make_shared<HistoryStore>(directory.File("history.db"));
    tavelo::HistoryWriter writer(store, nullptr);
    // The copy of the bubble is counted: the caller makes one for each bubble it shows.
    const HistoryBubble bubble = tavelo::SampleBubble(7, 100, kEndMs);
    for (auto _ : state) {
        writer.Append(bubble);
    }
    writer.Flush();  // after the timed loop
}
// A fixed number of bubbles: each is written by the writer thread before the next round.
BENCHMARK(BM_WriterAppend)
    ->Iterations(20'000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The writer thread's cost of one bubble: one transaction in the log.
void BM_StoreAppend(benchmark::State& state) {
    BenchDirectory directory;
    HistoryStore store(directory.File("history.db"));
    std::int64_t index = 0;
    for (auto _ : state) {
        HistoryBubble bubble = tavelo::SampleBubble(index++, 1'000'000, kEndMs);
        benchmark::DoNotOptimize(store.Append(bubble));
    }
}
BENCHMARK(BM_StoreAppend)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// One "load earlier messages" step: the 20 bubbles before one deep in a history of 100,000.
void BM_BeforeTwenty(benchmark::State& state) {
    HistoryStore store(HistoryOf(kLargeHistory));
    std::int64_t beforeId = state.range(0) == 0 ? 0 : kLargeHistory / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.Before(beforeId, 20));
        benchmark::DoNotOptimize(store.HasBefore(beforeId));
    }
}
BENCHMARK(BM_BeforeTwenty)
    ->ArgName("middle")
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A start: opening the history and reading the newest page and the model's memory, for an
// empty history and one of 100,000 bubbles.
void BM_OpenAndNewestPage(benchmark::State& state) {
    const std::string& file = HistoryOf(state.range(0));
    for (auto _ : state) {
        HistoryStore store(file);
        benchmark::DoNotOptimize(store.Before(0, 20));
        benchmark::DoNotOptimize(store.RecentExchanges(10));
    }
}
BENCHMARK(BM_OpenAndNewestPage)
    ->ArgName("bubbles")
    ->Arg(0)
    ->Arg(kLargeHistory)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// The file's bytes per bubble beyond its text, at 100,000 bubbles (closed: log copied in).
void BM_FileSizePerMessage(benchmark::State& state) {
    const std::string& file = HistoryOf(kLargeHistory);
    std::int64_t textBytes = 0;
    for (auto _ : state) {
        textBytes = 0;
        for (std::int64_t i = 0; i < kLargeHistory; ++i) {
            textBytes += static_cast<std::int64_t>(
                tavelo::SampleBubble(i, kLargeHistory, kEndMs).text.size());
        }
    }
    const auto fileBytes = static_cast<std::int64_t>(fs::file_size(file));
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
    state.counters["text_bytes_per_message"] =
        static_cast<double>(textBytes) / static_cast<double>(kLargeHistory);
    state.counters["bytes_per_message_beyond_text"] =
        static_cast<double>(fileBytes - textBytes) / static_cast<double>(kLargeHistory);
}
BENCHMARK(BM_FileSizePerMessage)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
