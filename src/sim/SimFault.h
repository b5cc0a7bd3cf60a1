#pragma once

// A failure the stand-in plays instead of (or before) its normal answer: any status with any bytes
// and headers, bodies that break the client's decoding, slow answers and dropped connections.

#include "sim/SimResponse.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tidewick::sim {

struct SimFault
{
    /// Waited before answering. Without `response` and `dropConnection` the normal answer follows,
    /// and for a query the wait counts as the query's running time (it holds a concurrency slot).
    std::chrono::milliseconds delay {0};
    /// Sent in place of the normal answer.
    std::optional<SimResponse> response;
    /// Sends the head and part of the body, then closes the connection.
    bool dropConnection = false;

    /// Answers `response` as it is.
    static SimFault respond(SimResponse response);

    /// Answers `status` with exactly these bytes and extra headers.
    static SimFault raw(int status, std::string body, std::vector<SimResponse::Header> headers = {},
        std::string contentType = "application/json");

    /// 429 with the service's throttling body; "Retry-After" carries `retryAfter` verbatim, or is left out.
    static SimFault throttled(const std::optional<std::string>& retryAfter);

    /// The service's own answer for `status`: 400/401/403/404/405/500 error objects, the load
    /// balancer's HTML for 502/503/504, a bare error object otherwise.
    static SimFault serviceError(int status);

    /// 200 whose body is cut off in the middle of the JSON.
    static SimFault invalidJson();

    /// 200 with every key of a query answer except "results".
    static SimFault missingResults();

    /// 200 whose rows hold cells of every JSON type; see `everyJsonTypeBody()`.
    static SimFault everyJsonType();

    /// The body of `everyJsonType()`, written by hand so that numbers beyond 64 bits stay exact.
    static const std::string& everyJsonTypeBody();

    /// The normal answer, after `delay`.
    static SimFault slow(std::chrono::milliseconds delay);

    /// The connection closes before a complete answer.
    static SimFault dropped();

    /// The same fault, played after waiting `wait`.
    SimFault after(std::chrono::milliseconds wait) const;
};

} // namespace tidewick::sim
