#pragma once

// The kernel's answer to a dump of its routing tables (rtnetlink), read a datagram at a time, and the one
// thing the network monitor wants of it: whether some route leads everywhere. That is a default route,
// IPv4 or IPv6, that forwards (not one that rejects or drops) over a next hop whose link is up. Messages
// of other requests are skipped, and bytes that do not parse end the answer as failed.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tidewick {

class DefaultRouteDump
{
public:
    /// Reads the answer to the request numbered `sequence`.
    explicit DefaultRouteDump(std::uint32_t sequence);

    /// Reads one datagram of the answer (one or more netlink messages).
    void read(std::span<const std::byte> datagram);

    /// Whether the answer has ended, with its last part or with an error.
    bool isComplete() const { return m_complete; }
    /// Whether the kernel refused the request or the answer did not parse; what it said is then unknown.
    bool failed() const { return m_failed; }
    /// Whether the routes read so far include a default route that leads anywhere.
    bool hasDefaultRoute() const { return m_defaultRoute; }

private:
    void readRoute(std::span<const std::byte> message);
    void fail();

    std::uint32_t m_sequence;
    bool m_complete = false;
    bool m_failed = false;
    bool m_defaultRoute = false;
};

} // namespace tidewick
