/*
 * Turns draws from the caller's engine into UUID text and tokens. Both UUID kinds start from
 * randomBytes(), have their fixed fields written over the random bits and end in format(). The
 * engine is the only state, so the same engine state and arguments give the same identifiers.
 */
#include "sim/SimIds.h"

#include <array>
#include <cstdint>

namespace tidewick::sim {

namespace {

// Hyphens go in before bytes 4, 6, 8 and 10, which gives groups of 8-4-4-4-12 digits: 32 digits
// and 4 hyphens fill the 36 reserved characters.
std::string format(const std::array<std::uint8_t, 16>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0f];
    }
    return text;
}

std::array<std::uint8_t, 16> randomBytes(std::mt19937_64& random)
{
    std::array<std::uint8_t, 16> bytes {};
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    for (std::size_t i = 0; i < 8; ++i) {
        bytes[i] = static_cast<std::uint8_t>(high >> (56 - 8 * i));
        bytes[i + 8] = static_cast<std::uint8_t>(low >> (56 - 8 * i));
    }
    return bytes;
}

// The version takes the upper half of byte 6 and the variant bits 10 the top of byte 8: for
// version 7, 0x3c becomes 0x7c, and 0xff in byte 8 becomes 0xbf. It must run after the random
// fill, which would overwrite both.
void setVersion(std::array<std::uint8_t, 16>& bytes, std::uint8_t version)
{
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0f) | (version << 4));
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3f) | 0x80);
}

} // namespace

std::string SimIds::uuidV4(std::mt19937_64& random)
{
    auto bytes = randomBytes(random);
    setVersion(bytes, 4);
    return format(bytes);
}

std::string SimIds::uuidV7(TimePoint instant, std::mt19937_64& random)
{
    auto bytes = randomBytes(random);
    const auto millis
        = static_cast<std::uint64_t>(std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count());
    // The highest byte goes first, so sorting the text sorts by millisecond.
    for (std::size_t i = 0; i < 6; ++i)
        bytes[i] = static_cast<std::uint8_t>(millis >> (40 - 8 * i));
    setVersion(bytes, 7);
    return format(bytes);
}

std::string SimIds::token(const std::string& prefix, std::size_t length, std::mt19937_64& random)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // sizeof counts the terminating zero, so the last valid index is sizeof - 2, here 61 for 62
    // characters.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::string text = prefix;
    for (std::size_t i = 0; i < length; ++i)
        text += alphabet[pick(random)];
    return text;
}

} // namespace tidewick::sim
