#pragma once

// The process's one HTTP session: every request of the program goes out through the
// QNetworkAccessManager kept here, each with a hard deadline and a bound on its answer, and, for
// tests and the demo, a route table that sends a service host to a local server while callers keep
// building the service's real URLs.
//
// Deadline: a request ends one deadline (setRequestTimeout()) after it actually starts (its connection
// starts, or it goes out on a connection kept open), however the bytes trickle. Qt's own transfer time-out is not
// used: it only bounds silence, so a server dripping a byte a second keeps a request alive for ever,
// and it counts from the moment the request enters Qt's queue (at most six connections per host over
// HTTP/1.1), so with many islands on one host the last ones timed out before they were even sent.
// QNetworkReply's socketStartedConnecting() and requestSent() (Qt 6.3) say when the request really
// starts; time spent in the queue is bounded separately and more loosely (queueTimeout()). Bounding our
// own concurrency per host instead would hard-code Qt's six and hold back HTTP/2, which has no such queue.
//
// Bound: an answer longer than the limit (setAnswerLimitBytes(), announced or received) is cut off at
// once; the reply never buffers much more than the bound.
//
// Either cut ends the reply as an abort (QNetworkReply::OperationCanceledError, "Operation canceled");
// cutOffOf() tells the caller which it was.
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
#include <memory>

class QNetworkReply;

namespace tidewick {

class Scheduler;

class HttpSession
{
public:
    /// The deadline every request gets unless the session is told otherwise.
    static constexpr std::chrono::milliseconds defaultRequestTimeout {12'000};
    /// The largest answer read unless the session is told otherwise. The service's answers are far
    /// smaller: 25 rows of 11 short columns come to a few kilobytes (about 100 KB with 2,000-character
    /// URLs in every row), a page of 50 projects with every setting the service returns to about
    /// 250 KB. Four megabytes leave room for a service that grows its answers without letting a
    /// broken one fill the memory.
    static constexpr qint64 defaultAnswerLimitBytes = 4 * 1024 * 1024;

    /// Why the session ended a reply itself.
    enum class CutOff
    {
        none,
        /// The deadline passed, or the request waited too long to start.
        deadline,
        /// The answer was longer than the bound.
        tooLarge
    };

    /// A session with its own network manager and timers, no routes, the default deadline and bound.
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    /// Sends `request` with method `verb` (e.g. "GET", "POST") and `body`, routed, under the session's
    /// deadline and bound; the reply belongs to the session and the caller deletes it when done
    /// (deleteLater()).
    QNetworkReply* send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body = {});

    /// The answer's body as far as it arrived, taken once: the session reads it as it comes (so that it
    /// can bound it); reading the reply itself gives nothing. Empty for an answer cut off as too large.
    static QByteArray takeBody(QNetworkReply* reply);

    /// Whether the session cut `reply` off, and why; `none` for a reply it did not end itself.
    static CutOff cutOffOf(const QNetworkReply* reply);

    /// Runs the deadlines of requests sent from now on on `scheduler` (which must outlive them), so
    /// tests can pass them on virtual time; null returns to the session's own timers.
    void setScheduler(Scheduler* scheduler);

    /// Sets the deadline of every request sent from now on (at least 1 ms).
    void setRequestTimeout(std::chrono::milliseconds timeout);

    /// How long a request may wait in Qt's queue before it starts: five deadlines.
    std::chrono::milliseconds queueTimeout() const { return 5 * m_requestTimeout; }

    /// Sets the largest answer read from now on (at least 1 byte).
    void setAnswerLimitBytes(qint64 bytes);

    /// Sends requests for `host` (e.g. "us.posthog.com", any case) to the scheme, host and port of
    /// `target` (e.g. http://127.0.0.1:8123), keeping their path and query; the target's path is
    /// not used. A later route for the same host replaces the earlier one.
    void addRoute(const QString& host, const QUrl& target);

    /// Forgets every route, so requests go where their URLs say.
    void clearRoutes();

    /// Where a request for `url` actually goes: `url` itself unless a route covers its host.
    QUrl routedUrl(const QUrl& url) const;

    /// How many unfinished requests have started, so that their deadline runs. Qt reports the start
    /// after the server may already hold the request: a test waits for this before it moves a clock
    /// past a deadline.
    int startedRequestCount() const;

private:
    QNetworkAccessManager m_manager;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler;
    QHash<QString, QUrl> m_routes;
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
    qint64 m_answerLimitBytes = defaultAnswerLimitBytes;
};

} // namespace tidewick
