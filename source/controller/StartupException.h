#pragma once

#include <stdexcept>
#include <string>

namespace vexa
{

// Why an instance could not start: "data folder" or "database". Thrown by the
// lifecycle start-up and caught only by the controller's start-up.
class StartupException : public std::runtime_error
{
public:
    explicit StartupException (const std::string& what) : std::runtime_error (what) {}

    static constexpr const char* dataFolder = "data folder";
    static constexpr const char* database = "database";
};

} // namespace vexa
