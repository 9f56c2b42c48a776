#pragma once
// Globally unique identifiers in their registry text form
// "{01234567-89AB-CDEF-0123-456789ABCDEF}". Parsing is constexpr so that
// interface ids are compile-time constants and a typo fails the build.

#include "os/failure.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace com {

// A failure of the add-in contract (a library that does not load, a
// registry file that cannot be read, a bad GUID). The text is for
// developers; the file, where there is one, tells the user.
struct Error : os::Failure {
    explicit Error(const std::string& message, std::filesystem::path file = {})
        : Failure(os::FailureKind::other, message, std::move(file)) {}
    Error(os::FailureKind kind, const std::string& message, std::filesystem::path file)
        : Failure(kind, message, std::move(file)) {}
};

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Accepts the braced and the bare form; throws com::Error otherwise.
    static constexpr Guid parse(std::string_view text);
    // The braced upper-case form the registry keys use.
    std::string text() const;

    friend constexpr bool operator==(const Guid&, const Guid&) = default;
};

namespace detail {

constexpr int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::uint32_t hex_field(std::string_view text, std::size_t at, std::size_t digits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const int d = hex_digit(text[at + i]);
        if (d < 0) throw Error("bad GUID: " + std::string(text));
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

}  // namespace detail

constexpr Guid Guid::parse(std::string_view text) {
    std::string_view s = text;
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        throw Error("bad GUID: " + std::string(text));
    Guid g;
    g.data1 = detail::hex_field(s, 0, 8);
    g.data2 = static_cast<std::uint16_t>(detail::hex_field(s, 9, 4));
    g.data3 = static_cast<std::uint16_t>(detail::hex_field(s, 14, 4));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        g.data4[i] = static_cast<std::uint8_t>(detail::hex_field(s, at, 2));
    }
    return g;
}

}  // namespace com
