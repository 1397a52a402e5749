// The script line that adds a bubble, whatever the name, message and avatar address hold:
// run in a script engine as the chat view runs it (UTF-8, with ";goBottom();" after it), it
// must make exactly one call of AddMsg, with the four texts (name, message, avatar address,
// time tip) as the page would see them, and then one of goBottom, and nothing else.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "answer/TextCodecs.h"
#include "json/ScriptEngine.h"
#include "page/ScriptLine.h"

namespace {

using tavelo::ScriptEngine;
using tavelo::ScriptResult;
using tavelo::Text;

// Stand-ins for the page's two functions that record how they were called.
constexpr std::string_view kPageStandIn =
    "var calls = [];"
    "function AddMsg() { calls.push(Array.prototype.slice.call(arguments)); }"
    "function goBottom() { calls.push('goBottom:' + arguments.length); }";

std::string Evaluate(ScriptEngine& engine, std::string_view line) {
    const tavelo::ScriptOutcome outcome = engine.Evaluate(line, ScriptResult::AsText);
    FUZZ_CHECK(outcome.ok);
    return outcome.text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string name = input.ConsumeRandomLengthString(64);
    const std::string avatarUrl = input.ConsumeRandomLengthString(128);
    const std::string timeTip = input.ConsumeRandomLengthString(32);
    const std::string message = input.ConsumeRemainingBytesAsString();

    const Text line = tavelo::BubbleScriptLine(name, message, avatarUrl, timeTip);
    // The line is safe inside HTML and in an address too: no mark-up, no line break.
    FUZZ_CHECK(line.find_first_of("<>&\r\n") == Text::npos);

    // A heap for each input: nothing carries over, and every run frees what it took, so the
    // fuzzer's leak check stays quiet between runs.
    ScriptEngine engine;
    FUZZ_CHECK(engine.IsUsable());
    FUZZ_CHECK(engine.Evaluate(kPageStandIn, ScriptResult::Ignored).ok);
    FUZZ_CHECK(engine.Evaluate(tavelo::GbkToUtf8(line) + ";goBottom();", ScriptResult::Ignored).ok);

    FUZZ_CHECK(Evaluate(engine, "calls.length + ':' + calls[0].length + ':' + calls[1]") ==
               "2:4:goBottom:0");
    FUZZ_CHECK(Evaluate(engine,
                        "typeof calls[0][0] + typeof calls[0][1] + typeof calls[0][2] + "
                        "typeof calls[0][3]") == "stringstringstringstring");
    FUZZ_CHECK(Evaluate(engine, "calls[0][0]") == tavelo::GbkToUtf8(name));
    FUZZ_CHECK(Evaluate(engine, "calls[0][1]") == tavelo::GbkToUtf8(message));
    FUZZ_CHECK(Evaluate(engine, "calls[0][2]") == tavelo::GbkToUtf8(avatarUrl));
    FUZZ_CHECK(Evaluate(engine, "calls[0][3]") == tavelo::GbkToUtf8(timeTip));
    return 0;
}
