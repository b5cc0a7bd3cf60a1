/*
 * Builds complete answers for the service's failures. json() is the only place that serialises a
 * body; serviceError() shapes the error object and passes it there, and the named factories mostly
 * just fix its status, type, code and detail. The two 429 factories add a Retry-After header to
 * the result, while gatewayPage() goes round the JSON path and writes HTML.
 */
#include "sim/SimResponse.h"

namespace tidewick::sim {

SimResponse SimResponse::json(int status, const nlohmann::json& body)
{
    SimResponse response;
    response.status = status;
    // Replacing keeps a stored property with stray bytes from turning an answer into an exception.
    response.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return response;
}

SimResponse SimResponse::serviceError(int status, const std::string& type, const std::string& code,
    const std::string& detail, const std::optional<std::string>& attr)
{
    // Each inner list is a string followed by a value, which is why the library builds an object
    // and not an array. Both branches for "attr" are wrapped as JSON so they share a type, and the
    // key is present even when its value is null.
    return json(status,
        {{"type", type}, {"code", code}, {"detail", detail},
            {"attr", attr ? nlohmann::json(*attr) : nlohmann::json(nullptr)}});
}

SimResponse SimResponse::notAuthenticated()
{
    return serviceError(
        401, "authentication_error", "not_authenticated", "Authentication credentials were not provided.");
}

// Has the same status and type as missingScope() and noProjectAccess(). The code sets it apart
// from them, while those two differ from each other only in the detail text.
SimResponse SimResponse::invalidKey()
{
    return serviceError(403, "authentication_error", "authentication_failed",
        "Personal API key found in request Authorization header is invalid.");
}

SimResponse SimResponse::missingScope(const std::string& scope)
{
    return serviceError(
        403, "authentication_error", "permission_denied", "API key missing required scope '" + scope + "'");
}

SimResponse SimResponse::noProjectAccess()
{
    return serviceError(
        403, "authentication_error", "permission_denied", "API key does not have access to the requested project");
}

SimResponse SimResponse::notFound()
{
    return serviceError(404, "invalid_request", "not_found", "Not found.");
}

SimResponse SimResponse::methodNotAllowed(const std::string& method)
{
    return serviceError(405, "invalid_request", "method_not_allowed", "Method \"" + method + "\" not allowed.");
}

SimResponse SimResponse::unsupportedMediaType(const std::string& contentType)
{
    return serviceError(
        415, "invalid_request", "unsupported_media_type", "Unsupported media type \"" + contentType + "\" in request.");
}

SimResponse SimResponse::validationError(const std::string& detail, const std::optional<std::string>& attr)
{
    return serviceError(400, "validation_error", "invalid_input", detail, attr);
}

SimResponse SimResponse::throttled(std::int64_t retryAfterSeconds)
{
    // One string feeds both the sentence and the header, so they cannot disagree: 1 gives "1
    // second." and 60 gives "60 seconds.".
    const std::string seconds = std::to_string(retryAfterSeconds);
    SimResponse response = serviceError(429, "throttled_error", "throttled",
        "Request was throttled. Expected available in " + seconds
            + (retryAfterSeconds == 1 ? " second." : " seconds."));
    response.headers.emplace_back("Retry-After", seconds);
    return response;
}

SimResponse SimResponse::tooManyConcurrentQueries()
{
    // Type and code match throttled(), so a client can tell the two apart only by the detail text.
    SimResponse response = serviceError(429, "throttled_error", "throttled",
        "Too many concurrent queries for this project. Expected available in 1 second.");
    response.headers.emplace_back("Retry-After", "1");
    return response;
}

SimResponse SimResponse::serverError()
{
    return serviceError(500, "server_error", "error", "A server error occurred.");
}

SimResponse SimResponse::gatewayPage(int status)
{
    std::string title;
    // The default branch serves 504 and also takes other statuses: 520 would be titled "520
    // Gateway Time-out".
    switch (status) {
    case 502:
        title = "502 Bad Gateway";
        break;
    case 503:
        title = "503 Service Temporarily Unavailable";
        break;
    default:
        title = std::to_string(status) + " Gateway Time-out";
        break;
    }
    SimResponse response;
    response.status = status;
    response.contentType = "text/html";
    response.body = "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title
        + "</h1></center>\r\n</body>\r\n</html>\r\n";
    return response;
}

} // namespace tidewick::sim
