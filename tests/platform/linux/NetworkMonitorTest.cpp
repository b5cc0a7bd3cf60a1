/*
 * Tests default route detection at two levels. The first tests build netlink answers byte by byte
 * and feed them to DefaultRouteDump without asking the kernel: datagramOf joins the output of
 * routeMessage, which message wraps in a header, and closes it with done. The last test changes
 * real routes with the ip tool and watches NetlinkNetworkMonitor follow them. It needs the private
 * network namespace entered during static initialization and is skipped without one.
 */
#include "platform/linux/DefaultRouteDump.h"
#include "platform/linux/NetlinkNetworkMonitor.h"

#include "support/WaitFor.h"

#include <QProcess>
#include <QSignalSpy>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

using namespace tidewick;

namespace {

// One route of a dump as the kernel writes it; hops make it a multipath route with those hops' flags.
struct Route
{
    // The defaults describe a live IPv4 default route, since a destination length of 0 matches
    // every address. A case written as {{}} therefore holds one such route.
    unsigned char family = AF_INET;
    unsigned char destinationLength = 0;
    unsigned char type = RTN_UNICAST;
    unsigned flags = 0;
    std::vector<unsigned char> hops = {};
    // Must equal the number given to DefaultRouteDump for the message to count as part of its
    // answer; the tests use 7, and 6 stands for an older request.
    std::uint32_t sequence = 7;
};

// Grows the buffer by alignedSize and copies the value to the start of the new space, so what
// remains is zero padding. alignedSize must be at least sizeof(T), or the copy would run past the
// end.
template <typename T>
void append(std::vector<std::byte>& bytes, const T& value, std::size_t alignedSize)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + alignedSize);
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// The length field counts header and payload but not the trailing padding, which is added to the
// buffer afterwards so that another message can follow at an aligned offset.
std::vector<std::byte> message(std::uint16_t type, std::uint32_t sequence, const std::vector<std::byte>& payload)
{
    nlmsghdr header {};
    header.nlmsg_len = NLMSG_LENGTH(payload.size());
    header.nlmsg_type = type;
    header.nlmsg_flags = NLM_F_MULTI;
    header.nlmsg_seq = sequence;
    std::vector<std::byte> bytes;
    append(bytes, header, NLMSG_HDRLEN);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.resize(NLMSG_ALIGN(bytes.size()));
    return bytes;
}

// With two hops the message takes 56 bytes: 16 for the header, 12 for rtmsg, 8 for the priority
// and 20 for the hop list.
std::vector<std::byte> routeMessage(const Route& route)
{
    rtmsg body {};
    body.rtm_family = route.family;
    body.rtm_dst_len = route.destinationLength;
    body.rtm_table = RT_TABLE_MAIN;
    body.rtm_type = route.type;
    body.rtm_flags = route.flags;
    std::vector<std::byte> payload;
    append(payload, body, NLMSG_ALIGN(sizeof(rtmsg)));
    // A priority first, so the multipath list is not the only attribute the reader walks over.
    append(payload, rtattr {RTA_LENGTH(sizeof(std::uint32_t)), RTA_PRIORITY}, RTA_LENGTH(0));
    append(payload, std::uint32_t {100}, RTA_ALIGN(sizeof(std::uint32_t)));
    if (!route.hops.empty()) {
        // Two hops of 8 bytes give a list of 16, and the attribute then claims 20 with its own
        // header.
        const auto listLength = static_cast<unsigned short>(route.hops.size() * RTNH_ALIGN(sizeof(rtnexthop)));
        append(payload, rtattr {static_cast<unsigned short>(RTA_LENGTH(listLength)), RTA_MULTIPATH}, RTA_LENGTH(0));
        for (const unsigned char flags : route.hops)
            append(payload, rtnexthop {sizeof(rtnexthop), flags, 0, 2}, RTNH_ALIGN(sizeof(rtnexthop)));
    }
    return message(RTM_NEWROUTE, route.sequence, payload);
}

// The closing message carries a zero int, which makes 20 bytes with the header.
std::vector<std::byte> done(std::uint32_t sequence = 7)
{
    return message(NLMSG_DONE, sequence, std::vector<std::byte>(sizeof(int)));
}

// Without the closing message the answer stays open, so a test can spread it over several reads.
std::vector<std::byte> datagramOf(const std::vector<Route>& routes, bool withDone = true)
{
    std::vector<std::byte> bytes;
    for (const Route& route : routes) {
        const auto part = routeMessage(route);
        bytes.insert(bytes.end(), part.begin(), part.end());
    }
    if (withDone) {
        const auto last = done();
        bytes.insert(bytes.end(), last.begin(), last.end());
    }
    return bytes;
}

} // namespace

TEST(DefaultRouteDump, OnlyADefaultRouteThatForwardsOverALiveLinkCounts)
{
    const struct
    {
        const char* what;
        std::vector<Route> routes;
        bool expected;
    } cases[] = {
        {"no routes", {}, false},
        {"an IPv4 default", {{}}, true},
        {"an IPv6 default", {{.family = AF_INET6}}, true},
        {"subnets only", {{.destinationLength = 24}, {.family = AF_INET6, .destinationLength = 64}}, false},
        {"a subnet, then a default", {{.destinationLength = 24}, {}}, true},
        {"a default that rejects", {{.type = RTN_UNREACHABLE}, {.type = RTN_BLACKHOLE}}, false},
        {"a default on a link that is down", {{.flags = RTNH_F_LINKDOWN}, {.flags = RTNH_F_DEAD}}, false},
        {"a cached copy", {{.flags = RTM_F_CLONED}}, false},
        {"multipath with one live hop", {{.hops = {RTNH_F_LINKDOWN, 0}}}, true},
        {"multipath with every hop down", {{.hops = {RTNH_F_LINKDOWN, RTNH_F_DEAD}}}, false},
        {"another request's answer", {{.sequence = 6}}, false},
        {"another address family's", {{.family = AF_BRIDGE}}, false},
    };
    // The closing message has sequence 7 in each case, so the dump completes even where the route
    // itself is passed over. An ignored route is not a failure.
    for (const auto& c : cases) {
        DefaultRouteDump dump(7);
        dump.read(datagramOf(c.routes));
        EXPECT_TRUE(dump.isComplete()) << c.what;
        EXPECT_FALSE(dump.failed()) << c.what;
        EXPECT_EQ(dump.hasDefaultRoute(), c.expected) << c.what;
    }
}

// The first dump keeps its state across three reads: a subnet leaves it open, an end with a
// foreign sequence is ignored, and only the default route with the matching end completes it.
TEST(DefaultRouteDump, AnAnswerEndsWithItsLastPartOrWithAnError)
{
    DefaultRouteDump dump(7);
    dump.read(datagramOf({{.destinationLength = 8}}, false));
    EXPECT_FALSE(dump.isComplete());
    dump.read(done(6)); // an older request's end
    EXPECT_FALSE(dump.isComplete());
    dump.read(datagramOf({{}}));
    EXPECT_TRUE(dump.isComplete());
    EXPECT_TRUE(dump.hasDefaultRoute());

    DefaultRouteDump refused(7);
    nlmsgerr error {};
    // Netlink carries errors as negative errno values; zero here would be an acknowledgement.
    error.error = -EPERM;
    std::vector<std::byte> payload(sizeof(error));
    std::memcpy(payload.data(), &error, sizeof(error));
    refused.read(message(NLMSG_ERROR, 7, payload));
    EXPECT_TRUE(refused.isComplete());
    EXPECT_TRUE(refused.failed());
}

TEST(DefaultRouteDump, BytesThatDoNotParseFailTheAnswerWithoutReadingPastThem)
{
    const std::vector<std::byte> whole = datagramOf({{.hops = {0, 0}}});
    // The whole is 76 bytes, 56 for the route and 20 for the end. A cut at 56 leaves one intact
    // message, so the dump just waits for more; any other cut fails it, and a failed dump also
    // counts as complete.
    const std::size_t routeEnd = whole.size() - done().size();
    // Cut anywhere (inside a header, the route, its hop list, the last part) but between two messages.
    for (std::size_t length = 1; length < whole.size(); ++length) {
        DefaultRouteDump dump(7);
        dump.read(std::span(whole).first(length));
        EXPECT_EQ(dump.failed(), length != routeEnd) << length;
        EXPECT_EQ(dump.isComplete(), length != routeEnd) << length;
    }
    // Lengths that claim more than is there, or less than a header.
    for (const std::uint32_t claimed : {0u, 3u, 100000u}) {
        std::vector<std::byte> bytes = whole;
        // The length is the first field of the header. 0 and 3 are below the 16 bytes of a header,
        // and 100000 is far beyond the 76 present.
        std::memcpy(bytes.data(), &claimed, sizeof(claimed));
        DefaultRouteDump dump(7);
        dump.read(bytes);
        EXPECT_TRUE(dump.failed()) << claimed;
    }
    // A hop list whose hop claims more than the list holds.
    std::vector<std::byte> bytes = whole;
    // 16 + 12 + 8 + 4 = 40, the offset of the first hop, which begins with its own length. The
    // list holds 16 bytes from there, so a claim of 64 overruns it.
    const std::size_t hop
        = NLMSG_HDRLEN + NLMSG_ALIGN(sizeof(rtmsg)) + RTA_LENGTH(sizeof(std::uint32_t)) + RTA_LENGTH(0);
    const unsigned short tooLong = 64;
    std::memcpy(bytes.data() + hop, &tooLong, sizeof(tooLong));
    DefaultRouteDump dump(7);
    dump.read(bytes);
    EXPECT_TRUE(dump.failed());
}

namespace {

// The kernel case changes the routing tables, so this program runs in a network namespace of its own,
// where only a loopback link exists. It is entered before main, while the process has one thread, which
// a user namespace (for a user who is not root) requires.
bool enterOwnNetworkNamespace()
{
    if (unshare(CLONE_NEWNET) == 0)
        return true;
    // The ids are read before unshare, because inside a new user namespace they read as the
    // overflow id until the maps are written.
    const uid_t user = getuid();
    const gid_t group = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
        return false;
    // An unprivileged process may write gid_map only after setgroups is denied. Each temporary
    // stream is closed at the end of its statement, so the three writes reach the kernel in this
    // order.
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << user << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << group << " 1";
    // The stream writes are not checked one by one; the user id reads as 0 only if the uid map
    // took effect.
    return getuid() == 0;
}

const bool ownNetworkNamespace = enterOwnNetworkNamespace();

// Arguments are split at single spaces, so none may contain a space itself. The child process
// inherits the namespace, so its changes stay there. A failed ASSERT leaves only this helper, not
// the calling test.
void ip(const QString& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments.split(QLatin1Char(' ')));
    ASSERT_TRUE(process.waitForFinished(10'000)) << arguments.toStdString();
    ASSERT_EQ(process.exitCode(), 0) << arguments.toStdString() << ": " << process.readAllStandardError().toStdString();
}

} // namespace

TEST(NetlinkNetworkMonitor, FollowsTheKernelsDefaultRoutes)
{
    if (!ownNetworkNamespace)
        GTEST_SKIP() << "no network namespace of its own (neither root nor user namespaces)";
    ip(QStringLiteral("link set lo up"));
    NetlinkNetworkMonitor monitor;
    EXPECT_FALSE(monitor.isOnline());
    QSignalSpy cameOnline(&monitor, &NetworkMonitor::cameOnline);

    // Different metrics let both IPv4 defaults exist side by side. Neither the rejecting one nor
    // the subnet counts, so the monitor comes online once, for the third route.
    ip(QStringLiteral("route add unreachable default metric 10"));
    ip(QStringLiteral("route add 10.0.0.0/8 dev lo"));
    ip(QStringLiteral("route add default dev lo metric 20"));
    ASSERT_TRUE(test::waitFor([&] { return monitor.isOnline(); }));
    EXPECT_EQ(cameOnline.count(), 1);

    // The default that rejects, left behind, leads nowhere.
    ip(QStringLiteral("route del default dev lo metric 20"));
    ASSERT_TRUE(test::waitFor([&] { return !monitor.isOnline(); }));

    ip(QStringLiteral("-6 route add default dev lo"));
    ASSERT_TRUE(test::waitFor([&] { return monitor.isOnline(); }));
    EXPECT_EQ(cameOnline.count(), 2);

    // A link that goes down takes its routes along.
    ip(QStringLiteral("link set lo down"));
    ASSERT_TRUE(test::waitFor([&] { return !monitor.isOnline(); }));
    // Going offline does not emit cameOnline, so the count stays at 2.
    EXPECT_EQ(cameOnline.count(), 2);
}
