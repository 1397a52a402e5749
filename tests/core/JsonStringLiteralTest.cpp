/*
 * Checks that JsonStringLiteral wraps text in double quotes, escapes quotes, backslashes and
 * control bytes as JSON requires, and passes multibyte UTF-8 through. It also checks that
 * JsonDocument parses every byte from 1 to 0x7F back unchanged.
 */
#include "json/JsonStringLiteral.h"

#include <gtest/gtest.h>

#include <string>

#include "json/JsonDocument.h"

namespace tavelo {
namespace {

TEST(JsonStringLiteralTest, EscapesWhatJsonRequiresAndKeepsUtf8) {
    EXPECT_EQ(JsonStringLiteral(""), "\"\"");
    EXPECT_EQ(JsonStringLiteral("a\"b\\c"), R"("a\"b\\c")");
    EXPECT_EQ(JsonStringLiteral("1\n2\r3\t4"), R"("1\n2\r3\t4")");
    EXPECT_EQ(JsonStringLiteral(std::string("\x01\x1F\x7F/", 4)), R"("\u0001\u001f\u007f/")");
    EXPECT_EQ(JsonStringLiteral("你好"), "\"你好\"");
}

TEST(JsonStringLiteralTest, EveryControlCharacterReadsBackAsItWas) {
    std::string text;
    // Byte 0 is left out, and the loop stops before 0x80 so the text stays ASCII.
    for (int c = 1; c < 0x80; ++c) {
        text += static_cast<char>(c);
    }
    JsonDocument document;

    ASSERT_TRUE(document.Parse("{\"s\":" + JsonStringLiteral(text) + "}"));
    EXPECT_EQ(document.GetText("s"), text);
}

}  // namespace
}  // namespace tavelo
