#pragma once

// Identifiers in the service's formats, drawn from a caller's random engine so seeded runs repeat:
// lower-case hyphenated UUIDs (time-ordered version 7 for events and sessions, random version 4 for
// people) and prefixed tokens.

#include "core/TimePoint.h"

#include <cstddef>
#include <random>
#include <string>

namespace tidewick::sim {

class SimIds
{
public:
    /// A random (version 4) UUID.
    static std::string uuidV4(std::mt19937_64& random);

    /// A time-ordered (version 7) UUID whose first 48 bits are the milliseconds of `instant`.
    static std::string uuidV7(TimePoint instant, std::mt19937_64& random);

    /// `prefix` followed by `length` letters and digits, e.g. "phx_…" for a personal API key.
    static std::string token(const std::string& prefix, std::size_t length, std::mt19937_64& random);
};

} // namespace tidewick::sim
