/*
 * Unsets all eight proxy variables, in lower and upper case, when the object is made and again
 * when it goes, so no value a test set outlives it.
 */
#include "ProxyEnvironment.h"

#include <stdlib.h>

namespace tavelo::test {
namespace {

void UnsetAll() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        unsetenv(name);
    }
}

}  // namespace

ProxyEnvironment::ProxyEnvironment() {
    UnsetAll();
}

ProxyEnvironment::~ProxyEnvironment() {
    UnsetAll();
}

void ProxyEnvironment::Set(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

}  // namespace tavelo::test
