#pragma once
// For tests: sets or clears environment variables and puts the old values back when it goes (POSIX).

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace testsupport {

class TScopedEnvironment {
public:
    TScopedEnvironment() = default;
    ~TScopedEnvironment() {
        for (const auto& [Name, Value] : FSaved)
            if (Value)
                ::setenv(Name.c_str(), Value->c_str(), 1);
            else
                ::unsetenv(Name.c_str());
    }
    TScopedEnvironment(const TScopedEnvironment&) = delete;
    TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

    // Value none clears the variable.
    void Set(const std::string& Name, const std::optional<std::string>& Value) {
        if (!FSaved.contains(Name)) {
            const char* Old = std::getenv(Name.c_str());
            FSaved[Name] = Old ? std::optional<std::string>(Old) : std::nullopt;
        }
        if (Value)
            ::setenv(Name.c_str(), Value->c_str(), 1);
        else
            ::unsetenv(Name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> FSaved;
};

} // namespace testsupport

// The name the backends' tests, written inside namespace os, use.
namespace os {
using testsupport::TScopedEnvironment;
} // namespace os
