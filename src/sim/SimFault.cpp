/*
 * Builds the canned failures that a test can have played in place of a normal answer. Most
 * factories finish in respond(), which wraps a complete SimResponse, while slow() and dropped()
 * leave the response unset and set just the delay or the drop flag. after() copies a fault and
 * changes its delay, so it can be chained onto the result of the other factories. Nothing here
 * sends or waits: the results are plain values, and acting on them is left to whoever plays them.
 */
#include "sim/SimFault.h"

namespace tidewick::sim {

namespace {

// Raw JSON text, spliced unparsed into the bodies below. It names eleven columns, and the
// full-width rows of everyJsonTypeBody() have eleven cells in this order, so a column added here
// needs a cell in those rows too.
const char* const kLiveColumns = R"(["uuid","event","timestamp","distinct_id","$pathname","$current_url",)"
                                 R"("$geoip_country_code","$os","$device_type","$session_id","person_id"])";

} // namespace

SimFault SimFault::respond(SimResponse response)
{
    SimFault fault;
    fault.response = std::move(response);
    return fault;
}

SimFault SimFault::raw(int status, std::string body, std::vector<SimResponse::Header> headers, std::string contentType)
{
    SimResponse response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    // Replaces the charset form SimResponse starts with, so a caller who names no type gets plain
    // "application/json".
    response.contentType = std::move(contentType);
    return respond(std::move(response));
}

SimFault SimFault::throttled(const std::optional<std::string>& retryAfter)
{
    // The text is not parsed: "soon" gives "Expected available in soon seconds." and the same word
    // in the header, which lets a test send values that are not numbers.
    const std::string detail = retryAfter ? "Request was throttled. Expected available in " + *retryAfter + " seconds."
                                          : std::string("Request was throttled.");
    SimResponse response = SimResponse::serviceError(429, "throttled_error", "throttled", detail);
    if (retryAfter)
        response.headers.emplace_back("Retry-After", *retryAfter);
    return respond(std::move(response));
}

SimFault SimFault::serviceError(int status)
{
    // No request is at hand here, so the 405 names GET and the 429 asks for 60 seconds, whatever
    // the client really sent.
    switch (status) {
    case 400:
        return respond(SimResponse::validationError("Invalid input."));
    case 401:
        return respond(SimResponse::notAuthenticated());
    case 403:
        return respond(SimResponse::invalidKey());
    case 404:
        return respond(SimResponse::notFound());
    case 405:
        return respond(SimResponse::methodNotAllowed("GET"));
    case 429:
        return respond(SimResponse::throttled(60));
    case 500:
        return respond(SimResponse::serverError());
    case 502:
    case 503:
    case 504:
        return respond(SimResponse::gatewayPage(status));
    default:
        return respond(SimResponse::serviceError(status, "invalid_request", "error", "Request failed."));
    }
}

SimFault SimFault::invalidJson()
{
    // The column list is complete, but the text stops inside the first cell, with the string, the
    // row, the results array and the object all still open. A parser therefore fails at the end of
    // the input.
    return raw(200, std::string(R"({"columns":)") + kLiveColumns + R"(,"results":[["0190b3a4-7c1e-7)");
}

SimFault SimFault::missingResults()
{
    // This is well-formed JSON, so parsing succeeds and the failure comes only when the reader
    // looks for the rows.
    return raw(200,
        std::string(R"({"cache_key":"cache_0","clickhouse":"","columns":)") + kLiveColumns
            + R"(,"error":null,"hasMore":false,"hogql":"","is_cached":false,"limit":25,"offset":0,)"
              R"("timezone":"UTC","timings":[],"types":[]})");
}

// Built once, on the first call, and shared by reference afterwards. Parsing and dumping it again
// would lose what it is for: 18446744073709551616 is one past the largest unsigned 64-bit integer,
// and a JSON library would typically turn it into a rounded double.
const std::string& SimFault::everyJsonTypeBody()
{
    // Row by row: all strings; integers at and past the 64-bit limits; floats, including ones that
    // print like integers; bools, nulls, arrays and objects in the key cells; rows that a client must
    // drop (null uuid, empty event name, fewer than four cells); a timestamp no reader accepts.
    static const std::string body = std::string(R"({"columns":)") + kLiveColumns
        + R"(,"results":[)"
          R"(["0190b3a4-7c1e-7d2a-9b1f-3c4d5e6f7a8b","$pageview","2024-05-01T12:00:00.123456Z","visitor-1","/pricing",)"
          R"("https://shop.example.com/pricing","DE","Mac OS X","Desktop","0190b3a4-0000-7000-8000-000000000001",)"
          R"("4a1c2b3d-5e6f-4a7b-8c9d-0e1f2a3b4c5d"],)"
          R"([42,"signup_completed","2024-05-01 12:00:00.123456",9223372036854775807,-9223372036854775808,)"
          R"(18446744073709551615,18446744073709551616,-9223372036854775809,0,-1,123456789012345678901234567890],)"
          R"([1.5,"feature_used","2024-05-01 12:00:00",1.0,-0.0,1e300,2.5e-8,0.1,-7.25,3.0e2,1E3],)"
          R"(["bools-and-nulls","cta_clicked","2024-05-01T14:00:00+02:00",true,false,null,true,null,false,null,null],)"
          R"(["nested",{"k":"v"},[1,2],{"a":[1,{"b":null}]},[],{},["x"],[null],{"":0},[[1]],[true]],)"
          R"([null,"$pageview","2024-05-01T12:00:00Z","visitor-null-uuid"],)"
          R"(["empty-event","","2024-05-01T12:00:00Z","visitor-empty-event"],)"
          R"(["four-cells","$autocapture","not a timestamp","visitor-4"],)"
          R"(["short-row","$pageleave","2024-05-01T12:00:00Z"],)"
          R"([])"
          R"(],"hasMore":false,"limit":25,"offset":0,"error":null,"types":[],"timezone":"UTC","is_cached":false})";
    return body;
}

SimFault SimFault::everyJsonType()
{
    return raw(200, everyJsonTypeBody());
}

SimFault SimFault::slow(std::chrono::milliseconds delay)
{
    SimFault fault;
    fault.delay = delay;
    return fault;
}

SimFault SimFault::dropped()
{
    SimFault fault;
    fault.dropConnection = true;
    return fault;
}

SimFault SimFault::after(std::chrono::milliseconds wait) const
{
    // The wait replaces an earlier delay and is not added to it: slow(2s).after(5s) waits 5
    // seconds.
    SimFault copy = *this;
    copy.delay = wait;
    return copy;
}

} // namespace tidewick::sim
