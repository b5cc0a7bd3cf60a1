// Feeds a status, a "Retry-After" value and a body to the reply checks of both calls. The first two
// bytes pick the status, the next one the header length; the rest is header then body.

#include "client/ReplyReading.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace tidewick;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const int status = (data[0] << 8 | data[1]) % 700;
    const size_t headerLength = data[2] == 0xFF ? 0 : std::min<size_t>(data[2], size - 3);
    std::optional<QByteArray> retryAfter;
    if (data[2] != 0xFF)
        retryAfter = QByteArray(reinterpret_cast<const char*>(data + 3), static_cast<qsizetype>(headerLength));
    const QByteArray body(
        reinterpret_cast<const char*>(data + 3 + headerLength), static_cast<qsizetype>(size - 3 - headerLength));
    const bool hasStatus = status != 0;

    const auto query = queryReplyError(hasStatus, status, retryAfter, body, TimePoint {});
    const auto projects = projectsReplyError(hasStatus, status, retryAfter, body);
    check(query.has_value() == projects.has_value(), "both calls agree on success");
    if (!query)
        return 0;
    check(query->kind() == projects->kind(), "both calls agree on the kind");
    if (query->kind() == PostHogClientError::Kind::rateLimited)
        check(query->retryAfterSeconds() >= 15, "query waits at least 15 s");
    if (query->kind() == PostHogClientError::Kind::httpError) {
        check(query->message().toUtf8().size() <= 200 || query->message() == QStringLiteral("Unknown error"),
            "message holds at most 200 bytes");
        check(!query->description().isEmpty(), "description present");
    }
    return 0;
}
