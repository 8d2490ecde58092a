#pragma once

#include <stdexcept>
#include <string>

// What the kit maker cannot do, in a sentence for the one who ran it.
class KitMakerError : public std::runtime_error {
public:
    explicit KitMakerError(const std::string& message) : std::runtime_error(message) {}
};
