// The proxy variables of the environment for one test: none of them (in either case) while
// it exists, then those the test sets, and none again once it is gone.
#pragma once

#include <string>

namespace tavelo::test {

class ProxyEnvironment {
public:
    ProxyEnvironment();
    ~ProxyEnvironment();
    ProxyEnvironment(const ProxyEnvironment&) = delete;
    ProxyEnvironment& operator=(const ProxyEnvironment&) = delete;

    // Sets one variable, such as "https_proxy". Not thread-safe: call it before the code
    // under test runs.
    void Set(const char* name, const std::string& value);
};

}  // namespace tavelo::test
