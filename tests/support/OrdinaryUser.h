// Root passes every permission check: a check of what an ordinary user meets runs in a child
// process that drops to "nobody" first (when the tests run as root) and reports in text.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace tavelo::test {

// The user and group the child becomes.
constexpr uid_t kNobody = 65534;

// Runs `check` in a forked child as an ordinary user and gives back the text it returned, or
// "cannot drop to an ordinary user" when the child could not become one.
std::string RunAsOrdinaryUser(const std::function<std::string()>& check);

}  // namespace tavelo::test
