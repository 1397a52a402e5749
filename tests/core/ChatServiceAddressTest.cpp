/*
 * Drives ChatCompletionsAddress with a table of base URLs and expects the full chat completions
 * endpoint, or a refusal. https passes for any host. Plain http passes only for loopback, private,
 * link-local and unique-local hosts, given as addresses or as "localhost". Each row also checks
 * that ServiceAddressAllowed agrees, that plainHttp follows the scheme, and that
 * ServiceEndpointAddress builds the "/models" endpoint under the same base path.
 */
#include "answer/ChatServiceAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/TextSearch.h"

namespace tavelo {
namespace {

// One table row. Its name also serves as the gtest parameter name, through PrintTo and the name
// generator at the end of the instantiation.
struct AddressCase {
    const char* name;
    std::string baseUrl;
    std::optional<std::string> expected;  // the whole address, or nothing when refused
};

// Lets gtest report a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const AddressCase& row, std::ostream* os) {
    *os << row.name;
}

class ChatServiceAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ChatServiceAddressTest, PlainHttpOnlyToThisMachineOrAPrivateNetwork) {
    const std::optional<ChatServiceAddress> address = ChatCompletionsAddress(GetParam().baseUrl);

    // Acceptance must match the row before anything else is compared. The ASSERT ends the case on
    // a mismatch, so an empty expected is never dereferenced below.
    ASSERT_EQ(address.has_value(), GetParam().expected.has_value());
    // The settings window accepts what a question may use, and the empty address of the
    // built-in service.
    EXPECT_EQ(ServiceAddressAllowed(GetParam().baseUrl),
              address.has_value() || GetParam().baseUrl.empty());
    if (address) {
        EXPECT_EQ(address->url, *GetParam().expected);
        // plainHttp is judged from the raw base URL's scheme, so every https row expects false.
        EXPECT_EQ(address->plainHttp, GetParam().baseUrl.starts_with("http:"));
        // The service's other endpoints lie beside the chat completions, under the same rules.
        const std::optional<ChatServiceAddress> models =
            ServiceEndpointAddress(GetParam().baseUrl, "/models");
        ASSERT_TRUE(models.has_value());
        EXPECT_EQ(models->url, ReplaceAll(*GetParam().expected, "/chat/completions", "/models"));
    }
}

// The accepted rows also pin down normalisation: repeated trailing slashes collapse, the query and
// fragment are dropped, and "127.1" is written out as 127.0.0.1. Range edges are tested from both
// sides: 172.16 and 172.31 pass, while 172.15, 172.32 and 192.169 are refused. Over http, host
// names are refused even when they end in ".localhost" or begin like an address. The empty base
// URL is refused here but allowed by ServiceAddressAllowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChatServiceAddressTest,
    ::testing::Values(
        AddressCase{"loopback", "http://127.0.0.1:8080/v1",
                    "http://127.0.0.1:8080/v1/chat/completions"},
        AddressCase{"trailing_slashes", "http://127.0.0.1:8080/v1//",
                    "http://127.0.0.1:8080/v1/chat/completions"},
        AddressCase{"no_path", "http://127.0.0.1:11434", "http://127.0.0.1:11434/chat/completions"},
        AddressCase{"query_dropped", "http://127.0.0.1/v1?x=1#f",
                    "http://127.0.0.1/v1/chat/completions"},
        AddressCase{"loopback_other", "http://127.8.9.10/v1",
                    "http://127.8.9.10/v1/chat/completions"},
        AddressCase{"localhost_any_case", "http://LocalHost:8080/v1",
                    "http://LocalHost:8080/v1/chat/completions"},
        AddressCase{"ten", "http://10.1.2.3/v1", "http://10.1.2.3/v1/chat/completions"},
        AddressCase{"one_seventy_two_sixteen", "http://172.16.0.1/v1",
                    "http://172.16.0.1/v1/chat/completions"},
        AddressCase{"one_seventy_two_thirty_one", "http://172.31.255.255/v1",
                    "http://172.31.255.255/v1/chat/completions"},
        AddressCase{"one_ninety_two_one_sixty_eight", "http://192.168.1.20:8000/v1",
                    "http://192.168.1.20:8000/v1/chat/completions"},
        AddressCase{"link_local", "http://169.254.1.1/v1",
                    "http://169.254.1.1/v1/chat/completions"},
        AddressCase{"ipv6_loopback", "http://[::1]:8080/v1",
                    "http://[::1]:8080/v1/chat/completions"},
        AddressCase{"ipv6_unique_local", "http://[fd12:3456::1]/v1",
                    "http://[fd12:3456::1]/v1/chat/completions"},
        AddressCase{"ipv6_mapped_loopback", "http://[::ffff:127.0.0.1]/v1",
                    "http://[::ffff:127.0.0.1]/v1/chat/completions"},
        AddressCase{"short_ipv4_form", "http://127.1:8080/v1",
                    "http://127.0.0.1:8080/v1/chat/completions"},
        AddressCase{"https_anywhere", "https://api.example.com/v1",
                    "https://api.example.com/v1/chat/completions"},
        AddressCase{"https_public_address", "https://8.8.8.8/v1",
                    "https://8.8.8.8/v1/chat/completions"},
        AddressCase{"http_public_address", "http://8.8.8.8/v1", std::nullopt},
        AddressCase{"http_172_32", "http://172.32.0.1/v1", std::nullopt},
        AddressCase{"http_172_15", "http://172.15.255.255/v1", std::nullopt},
        AddressCase{"http_192_169", "http://192.169.0.1/v1", std::nullopt},
        AddressCase{"http_any_address", "http://0.0.0.0:8080/v1", std::nullopt},
        AddressCase{"http_host_name", "http://api.example.com/v1", std::nullopt},
        AddressCase{"http_name_under_localhost", "http://evil.localhost/v1", std::nullopt},
        AddressCase{"http_name_like_an_address", "http://127.0.0.1.example.com/v1", std::nullopt},
        AddressCase{"http_public_ipv6", "http://[2001:db8::1]/v1", std::nullopt},
        AddressCase{"http_mapped_public", "http://[::ffff:8.8.8.8]/v1", std::nullopt},
        AddressCase{"http_decimal_public", "http://134744072/v1", std::nullopt},
        AddressCase{"no_scheme", "127.0.0.1:8080/v1", std::nullopt},
        AddressCase{"other_scheme", "ftp://127.0.0.1/v1", std::nullopt},
        AddressCase{"not_an_address", "http://", std::nullopt},
        AddressCase{"empty", "", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tavelo
