#pragma once

// The process's one HTTP session: every request of the program goes out through the
// QNetworkAccessManager kept here, with the per-request time-out applied and, for tests and the demo,
// a route table that sends a service host to a local server while callers keep building the
// service's real URLs.
//
// Time-outs (measured with Qt 6.4.2): the time-out is QNetworkRequest's transfer time-out, which
// counts from the last progress of the transfer, not from the start, so an answer that keeps
// trickling in is not cut off. When it fires, Qt aborts the reply: the reply finishes with
// QNetworkReply::OperationCanceledError (not TimeoutError) and errorString() "Operation canceled",
// exactly as for an explicit abort(). Callers that must tell the two apart have to know whether they
// aborted the reply themselves.
//
// Freshness: a live poll must never be answered from anything stored. The manager has no cache (none
// is installed and every request asks for the network and stores nothing), and cookies are neither
// sent nor kept: the service is called with a bearer key and needs none, and a cookie set by one
// answer must not change the next. Redirects are followed only within the same scheme, host and
// port, so the Authorization header never travels to another origin.

#include <QByteArray>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>

class QNetworkReply;

namespace tidewick {

class HttpSession
{
public:
    /// The time-out every request gets unless the session is told otherwise.
    static constexpr std::chrono::milliseconds defaultRequestTimeout {12'000};

    /// A session with its own network manager, no routes and the default time-out.
    HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    /// Sends `request` with method `verb` (e.g. "GET", "POST") and `body`, routed and with the
    /// session's time-out; the reply belongs to the session and the caller deletes it when done
    /// (deleteLater()).
    QNetworkReply* send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body = {});

    /// Sets the time-out applied to every request sent from now on (at least 1 ms).
    void setRequestTimeout(std::chrono::milliseconds timeout);

    /// The time-out applied to every request.
    std::chrono::milliseconds requestTimeout() const { return m_requestTimeout; }

    /// Sends requests for `host` (e.g. "us.posthog.com", any case) to the scheme, host and port of
    /// `target` (e.g. http://127.0.0.1:8123), keeping their path and query; the target's path is
    /// not used. A later route for the same host replaces the earlier one.
    void addRoute(const QString& host, const QUrl& target);

    /// Forgets every route, so requests go where their URLs say.
    void clearRoutes();

    /// Where a request for `url` actually goes: `url` itself unless a route covers its host.
    QUrl routedUrl(const QUrl& url) const;

private:
    QNetworkAccessManager m_manager;
    QHash<QString, QUrl> m_routes;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
};

} // namespace tidewick
