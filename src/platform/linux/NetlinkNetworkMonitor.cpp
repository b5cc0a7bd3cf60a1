#include "platform/linux/NetlinkNetworkMonitor.h"

#include "platform/Logger.h"
#include "platform/linux/DefaultRouteDump.h"

#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tidewick {

namespace {

int openRouteSocket(int flags, std::uint32_t groups)
{
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The kernel answers a dump at once; the limit only keeps a wedged kernel from freezing the program.
constexpr timeval answerLimit {1, 0};
// A dump part fills at most one page-sized buffer of the kernel's, well under this.
constexpr std::size_t datagramCapacity = 32 * 1024;

} // namespace

NetlinkNetworkMonitor::NetlinkNetworkMonitor(QObject* parent)
    : NetworkMonitor(parent)
{
    // Links count too: a cable pulled leaves its routes in place, only marked as on a link that is down.
    m_changes = openRouteSocket(SOCK_NONBLOCK, RTMGRP_LINK | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE);
    m_questions = openRouteSocket(0, 0);
    if (m_questions >= 0)
        setsockopt(m_questions, SOL_SOCKET, SO_RCVTIMEO, &answerLimit, sizeof(answerLimit));
    const std::optional<bool> online = m_changes >= 0 && m_questions >= 0 ? askForDefaultRoute() : std::nullopt;
    if (!online) {
        Logger(QStringLiteral("PostHogClient"))
            .info(QStringLiteral("Network reachability unavailable; polling does not wait for the network."));
        return;
    }
    m_online = *online;
    m_notifier = new QSocketNotifier(m_changes, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NetlinkNetworkMonitor::handleChanges);
}

NetlinkNetworkMonitor::~NetlinkNetworkMonitor()
{
    delete m_notifier;
    if (m_changes >= 0)
        close(m_changes);
    if (m_questions >= 0)
        close(m_questions);
}

void NetlinkNetworkMonitor::handleChanges()
{
    // What changed does not matter, only what the tables say once it has: a burst of changes (a link
    // going down takes its addresses and routes along) is read to its end and answered by one question.
    // A burst that overflowed the socket's buffer (ENOBUFS) is asked about all the same.
    std::byte discarded[4096];
    for (;;) {
        const ssize_t read = recv(m_changes, discarded, sizeof(discarded), MSG_DONTWAIT);
        if (read < 0 && errno != ENOBUFS && errno != EINTR)
            break;
    }
    if (const std::optional<bool> online = askForDefaultRoute())
        follow(*online);
}

std::optional<bool> NetlinkNetworkMonitor::askForDefaultRoute()
{
    struct
    {
        nlmsghdr header;
        rtmsg route;
    } request {};
    request.header.nlmsg_len = sizeof(request);
    request.header.nlmsg_type = RTM_GETROUTE;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++m_sequence;
    request.route.rtm_family = AF_UNSPEC;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (sendto(m_questions, &request, sizeof(request), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel))
        != static_cast<ssize_t>(sizeof(request)))
        return std::nullopt;

    // Parts of an earlier answer that came too late carry an older number and are skipped.
    DefaultRouteDump dump(m_sequence);
    std::vector<std::byte> datagram(datagramCapacity);
    while (!dump.isComplete()) {
        const ssize_t read = recv(m_questions, datagram.data(), datagram.size(), MSG_TRUNC);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0 || static_cast<std::size_t>(read) > datagram.size())
            return std::nullopt;
        dump.read(std::span(datagram).first(static_cast<std::size_t>(read)));
    }
    if (dump.failed())
        return std::nullopt;
    return dump.hasDefaultRoute();
}

void NetlinkNetworkMonitor::follow(bool online)
{
    const bool cameBack = online && !m_online;
    m_online = online;
    if (cameBack)
        Q_EMIT cameOnline();
}

} // namespace tidewick
