// Runs a call on a thread of its own and waits for it a bounded time, so that a call that
// never ends fails the test waiting for it instead of hanging the test run.
//
//     const auto body = CallWithin(60s, [&] { return HttpRequest(url); });
//     ASSERT_TRUE(body.has_value()) << "the call never ended";
//
// A call that has not ended in time is left running on its detached thread and its result
// is dropped; whatever it uses must outlive it (capture by value or by shared pointer).
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace tavelo::test {

template <typename Result>
struct TimedResult {
    Result value;
    // From the start of the call to its end.
    std::chrono::duration<double> seconds{};
};

// The call's result with how long it took; nothing when it has not ended within `patience`.
template <typename Function>
auto CallWithin(std::chrono::milliseconds patience, Function function)
    -> std::optional<TimedResult<std::invoke_result_t<Function&>>> {
    using Timed = TimedResult<std::invoke_result_t<Function&>>;
    auto promise = std::make_shared<std::promise<Timed>>();
    std::future<Timed> future = promise->get_future();
    std::thread([promise, function = std::move(function)]() mutable {
        const auto start = std::chrono::steady_clock::now();
        auto value = function();
        promise->set_value(Timed{std::move(value), std::chrono::steady_clock::now() - start});
    }).detach();
    if (future.wait_for(patience) != std::future_status::ready) {
        return std::nullopt;
    }
    return future.get();
}

}  // namespace tavelo::test
