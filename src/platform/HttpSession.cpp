#include "platform/HttpSession.h"

#include "platform/QtScheduler.h"
#include "platform/TaskHandle.h"

#include <QNetworkReply>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace tidewick {

namespace {

// The dynamic property on a reply that records why the session ended it.
constexpr char cutOffProperty[] = "tidewick.cutOff";
// The object name of a reply's guard.
constexpr char guardName[] = "tidewick.replyGuard";

constexpr qint64 readAheadBytes = 64 * 1024;

double secondsOf(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Watches one reply: arms its deadline when the request starts and cuts it off at the deadline or
// when the answer outgrows the bound. A child of the reply, so it goes with it; its timers go with it.
class ReplyGuard : public QObject
{
public:
    ReplyGuard(QNetworkReply* reply, Scheduler& scheduler, std::chrono::milliseconds deadline,
        std::chrono::milliseconds queueTimeout, qint64 limitBytes)
        : QObject(reply)
        , m_reply(reply)
        , m_scheduler(scheduler)
        , m_deadline(deadline)
        , m_limitBytes(limitBytes)
    {
        setObjectName(QString::fromLatin1(guardName));
        // Qt's network thread reads no further ahead than this, so an answer arrives no faster than
        // it is taken in here, and what it holds never grows past the bound plus this much.
        reply->setReadBufferSize(readAheadBytes);
        m_queueTimer = after(queueTimeout);
        connect(reply, &QNetworkReply::socketStartedConnecting, this, &ReplyGuard::started);
        connect(reply, &QNetworkReply::requestSent, this, &ReplyGuard::started);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (announced.isValid() && announced.toLongLong() > m_limitBytes)
                cut(HttpSession::CutOff::tooLarge);
        });
        connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::takeIn);
        connect(reply, &QNetworkReply::finished, this, &ReplyGuard::stopTimers);
    }

    ~ReplyGuard() override { stopTimers(); }

    /// Whether the request started and has not finished: its deadline runs.
    bool isRunning() const { return m_isStarted && !m_reply->isFinished(); }

    /// Everything the answer brought, taken once.
    QByteArray takeBody()
    {
        takeIn();
        return std::exchange(m_body, {});
    }

private:
    void takeIn()
    {
        if (!m_reply->isOpen())
            return;
        // Only what has arrived: read(n) allocates n bytes before it reads, and a block of the whole
        // bound for every answer (megabytes, given back to the system when freed) also taught the
        // allocator to keep blocks that large on its heap from then on.
        const qint64 available = m_reply->bytesAvailable();
        if (available <= 0)
            return;
        m_body += m_reply->read(std::min(available, m_limitBytes + 1 - m_body.size()));
        if (m_body.size() > m_limitBytes) {
            m_body.clear();
            m_body.squeeze();
            cut(HttpSession::CutOff::tooLarge);
        }
    }

    TaskHandle after(std::chrono::milliseconds wait)
    {
        const QPointer<ReplyGuard> self(this);
        return m_scheduler.schedule(secondsOf(wait), [self] {
            if (self)
                self->cut(HttpSession::CutOff::deadline);
        });
    }

    void started()
    {
        // Both signals may come, and requestSent() again after a redirect: the first one counts.
        if (m_isStarted)
            return;
        m_isStarted = true;
        m_queueTimer.cancel();
        m_deadlineTimer = after(m_deadline);
    }

    void cut(HttpSession::CutOff reason)
    {
        if (m_reply->isFinished() || m_reply->property(cutOffProperty).isValid())
            return;
        m_reply->setProperty(cutOffProperty, static_cast<int>(reason));
        stopTimers();
        m_reply->abort();
    }

    void stopTimers()
    {
        m_queueTimer.cancel();
        m_deadlineTimer.cancel();
    }

    QNetworkReply* m_reply;
    Scheduler& m_scheduler;
    QByteArray m_body;
    std::chrono::milliseconds m_deadline;
    qint64 m_limitBytes;
    bool m_isStarted = false;
    TaskHandle m_queueTimer;
    TaskHandle m_deadlineTimer;
};

} // namespace

HttpSession::HttpSession()
    : m_ownScheduler(std::make_unique<QtScheduler>())
    , m_scheduler(m_ownScheduler.get())
{
    m_manager.setCache(nullptr);
    m_manager.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

HttpSession::~HttpSession() = default;

QNetworkReply* HttpSession::send(QNetworkRequest request, const QByteArray& verb, const QByteArray& body)
{
    request.setUrl(routedUrl(request.url()));
    // The guard's deadline replaces Qt's transfer time-out (see the header).
    request.setTransferTimeout(0);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // "Manual" means the manager neither adds stored cookies nor stores the ones it receives.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);

    const QByteArray method = verb.toUpper();
    QNetworkReply* reply = nullptr;
    if (method == "GET" && body.isEmpty())
        reply = m_manager.get(request);
    else if (method == "POST")
        reply = m_manager.post(request, body);
    else
        reply = m_manager.sendCustomRequest(request, method, body);
    new ReplyGuard(reply, *m_scheduler, m_requestTimeout, queueTimeout(), m_answerLimitBytes);
    return reply;
}

int HttpSession::startedRequestCount() const
{
    // Replies are the manager's children, each guard its reply's.
    const QList<QObject*> guards = m_manager.findChildren<QObject*>(QString::fromLatin1(guardName));
    return static_cast<int>(std::count_if(
        guards.begin(), guards.end(), [](QObject* g) { return static_cast<ReplyGuard*>(g)->isRunning(); }));
}

QByteArray HttpSession::takeBody(QNetworkReply* reply)
{
    auto* guard
        = reply ? reply->findChild<QObject*>(QString::fromLatin1(guardName), Qt::FindDirectChildrenOnly) : nullptr;
    if (!guard)
        return reply && reply->isOpen() ? reply->readAll() : QByteArray();
    return static_cast<ReplyGuard*>(guard)->takeBody();
}

HttpSession::CutOff HttpSession::cutOffOf(const QNetworkReply* reply)
{
    const QVariant reason = reply ? reply->property(cutOffProperty) : QVariant();
    return reason.isValid() ? static_cast<CutOff>(reason.toInt()) : CutOff::none;
}

void HttpSession::setScheduler(Scheduler* scheduler)
{
    m_scheduler = scheduler ? scheduler : m_ownScheduler.get();
}

void HttpSession::setRequestTimeout(std::chrono::milliseconds timeout)
{
    m_requestTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

void HttpSession::setAnswerLimitBytes(qint64 bytes)
{
    m_answerLimitBytes = std::max<qint64>(bytes, 1);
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
