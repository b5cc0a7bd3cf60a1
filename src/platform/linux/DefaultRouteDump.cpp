#include "platform/linux/DefaultRouteDump.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

namespace tidewick {

namespace {

// A datagram is only byte-aligned as far as this reader knows: structures are copied out, not cast.
template <typename T>
std::optional<T> structAt(std::span<const std::byte> bytes, std::size_t offset)
{
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

constexpr unsigned deadLink = RTNH_F_DEAD | RTNH_F_LINKDOWN;

// Whether any next hop of a multipath route's list has a live link; nullopt when the list does not parse.
std::optional<bool> anyLiveHop(std::span<const std::byte> hops)
{
    bool live = false;
    std::size_t offset = 0;
    while (offset < hops.size()) {
        const auto hop = structAt<rtnexthop>(hops, offset);
        if (!hop || hop->rtnh_len < sizeof(rtnexthop) || hop->rtnh_len > hops.size() - offset)
            return std::nullopt;
        live = live || (hop->rtnh_flags & deadLink) == 0;
        offset += RTNH_ALIGN(hop->rtnh_len);
    }
    return live;
}

} // namespace

DefaultRouteDump::DefaultRouteDump(std::uint32_t sequence)
    : m_sequence(sequence)
{ }

void DefaultRouteDump::read(std::span<const std::byte> datagram)
{
    std::size_t offset = 0;
    while (!m_complete && offset < datagram.size()) {
        const auto header = structAt<nlmsghdr>(datagram, offset);
        if (!header || header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > datagram.size() - offset)
            return fail();
        if (header->nlmsg_seq == m_sequence) {
            // An error of 0 would be an acknowledgement, which a dump is not sent: any error is a refusal.
            if (header->nlmsg_type == NLMSG_ERROR)
                return fail();
            if (header->nlmsg_type == NLMSG_DONE)
                m_complete = true;
            else if (header->nlmsg_type == RTM_NEWROUTE)
                readRoute(datagram.subspan(offset, header->nlmsg_len));
        }
        offset += NLMSG_ALIGN(header->nlmsg_len);
    }
}

void DefaultRouteDump::readRoute(std::span<const std::byte> message)
{
    const auto route = structAt<rtmsg>(message, NLMSG_HDRLEN);
    if (!route)
        return fail();
    // Cached clones of routes are copies, not routes; and only unicast routes forward anything.
    const bool isDefault = (route->rtm_family == AF_INET || route->rtm_family == AF_INET6) && route->rtm_dst_len == 0
        && route->rtm_type == RTN_UNICAST && (route->rtm_flags & RTM_F_CLONED) == 0;
    if (!isDefault)
        return;
    // A single next hop's state is in the route's own flags; a multipath route lists its hops.
    bool live = (route->rtm_flags & deadLink) == 0;
    std::size_t offset = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg));
    while (offset < message.size()) {
        const auto attribute = structAt<rtattr>(message, offset);
        if (!attribute || attribute->rta_len < sizeof(rtattr) || attribute->rta_len > message.size() - offset)
            return fail();
        if (attribute->rta_type == RTA_MULTIPATH) {
            const auto hops = anyLiveHop(message.subspan(offset + RTA_LENGTH(0), attribute->rta_len - RTA_LENGTH(0)));
            if (!hops)
                return fail();
            live = *hops;
        }
        offset += RTA_ALIGN(attribute->rta_len);
    }
    m_defaultRoute = m_defaultRoute || live;
}

void DefaultRouteDump::fail()
{
    m_failed = true;
    m_complete = true;
}

} // namespace tidewick
