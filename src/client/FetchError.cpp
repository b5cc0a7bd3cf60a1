/*
 * Builds the two kinds of failure through factories that fill in only the fields of their kind,
 * and picks the text to show accordingly.
 */
#include "client/FetchError.h"

#include <utility>

namespace tidewick {

FetchError FetchError::client(PostHogClientError error)
{
    FetchError result(Kind::client);
    result.m_clientError = std::move(error);
    return result;
}

FetchError FetchError::transport(int networkErrorCode, QString description)
{
    FetchError result(Kind::transport);
    result.m_networkErrorCode = networkErrorCode;
    result.m_transportDescription = std::move(description);
    return result;
}

QString FetchError::description() const
{
    switch (m_kind) {
    case Kind::client:
        // Never empty here, as client() alone makes this kind and sets the error.
        return m_clientError->description();
    case Kind::transport:
        return m_transportDescription;
    }
    return {};
}

} // namespace tidewick
