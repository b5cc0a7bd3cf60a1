#pragma once

// One answer of the stand-in before it goes on the wire, and the service's own answers to the
// failures the client meets: error objects {"type", "code", "detail", "attr"} with the service's
// status codes, throttling with Retry-After, and the load balancer's HTML pages.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tidewick::sim {

struct SimResponse
{
    using Header = std::pair<std::string, std::string>;

    int status = 200;
    /// Any bytes; not necessarily UTF-8, not necessarily JSON.
    std::string body;
    /// Sent as Content-Type when the body is not empty. The charset parameter means nothing to a JSON
    /// reader, but it keeps the HTTP library from compressing the answer: it brotli-encodes exactly
    /// "application/json" at its slowest setting, which cost more than everything else the stand-in does.
    std::string contentType = "application/json; charset=utf-8";
    std::vector<Header> headers;

    /// A JSON answer in the service's compact form.
    static SimResponse json(int status, const nlohmann::json& body);

    /// The service's error object with the given fields; `attr` null when absent.
    static SimResponse serviceError(int status, const std::string& type, const std::string& code,
        const std::string& detail, const std::optional<std::string>& attr = std::nullopt);

    /// 401: the request carried no usable credentials.
    static SimResponse notAuthenticated();
    /// 403: the bearer key is not a personal API key the service knows.
    static SimResponse invalidKey();
    /// 403: the key lacks `scope`.
    static SimResponse missingScope(const std::string& scope);
    /// 403: the key is limited to other projects.
    static SimResponse noProjectAccess();
    /// 404 for an unknown project or path.
    static SimResponse notFound();
    /// 405 for a known path asked with the wrong method.
    static SimResponse methodNotAllowed(const std::string& method);
    /// 415 for a body that is not declared as JSON.
    static SimResponse unsupportedMediaType(const std::string& contentType);
    /// 400 with the service's validation error.
    static SimResponse validationError(
        const std::string& detail, const std::optional<std::string>& attr = std::nullopt);
    /// 429 as the throttles answer, with Retry-After set to the same number of seconds.
    static SimResponse throttled(std::int64_t retryAfterSeconds);
    /// 429 when a project already runs its maximum of queries at once.
    static SimResponse tooManyConcurrentQueries();
    /// 500 as the service answers an unexpected failure.
    static SimResponse serverError();
    /// The load balancer's HTML page for 502, 503 or 504 (any other status gets a 504-style page).
    static SimResponse gatewayPage(int status);
};

} // namespace tidewick::sim
