#include "platform/HttpSession.h"

#include <QNetworkReply>

#include <algorithm>
#include <limits>

namespace tidewick {

HttpSession::HttpSession()
{
    m_manager.setCache(nullptr);
    m_manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

QNetworkReply* HttpSession::send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body)
{
    request.setUrl(routedUrl(request.url()));
    const auto timeout
        = std::min<std::chrono::milliseconds::rep>(m_requestTimeout.count(), std::numeric_limits<int>::max());
    request.setTransferTimeout(static_cast<int>(timeout));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // "Manual" means the manager neither adds stored cookies nor stores the ones it receives.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    const QByteArray method = verb.toUpper();
    if (method == "GET" && body.isEmpty())
        return m_manager.get(request);
    if (method == "POST")
        return m_manager.post(request, body);
    return m_manager.sendCustomRequest(request, method, body);
}

void HttpSession::setRequestTimeout(std::chrono::milliseconds timeout)
{
    m_requestTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

void HttpSession::addRoute(const QString& host, const QUrl& target)
{
    m_routes.insert(host.toLower(), target);
}

void HttpSession::clearRoutes()
{
    m_routes.clear();
}

QUrl HttpSession::routedUrl(const QUrl& url) const
{
    const auto route = m_routes.constFind(url.host().toLower());
    if (route == m_routes.constEnd())
        return url;
    QUrl routed = url;
    routed.setScheme(route->scheme());
    routed.setHost(route->host());
    routed.setPort(route->port());
    return routed;
}

} // namespace tidewick
