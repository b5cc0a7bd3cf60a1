/*
 * Runs the simulator as a child process and talks to it line by line: a command goes to its
 * standard input, one JSON object comes back on its standard output. start() has to succeed first,
 * because it takes the address, the key and the projects from the child's first line; the traffic
 * commands then go through request(). These exchanges block the calling thread, for up to
 * answerTimeoutMs per line. Failures while waiting and an unexpected end get their wording from
 * stopReason(), and stop() ends the child by closing its input.
 */
#include "shell/demo/DemoStandIn.h"

#include "platform/Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>

namespace tidewick {

namespace {

Logger demoLog()
{
    return Logger(QStringLiteral("Demo"));
}

// A project id is a whole JSON number; QJsonValue keeps every number as a double.
std::optional<qint64> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Beyond 2^53, about 9.007e15, a double no longer holds every whole number, so ids end at
    // 9.0e15 and the cast stays exact. 42 passes, 42.5 fails the trunc test, and 0 fails the
    // range.
    if (std::trunc(number) != number || number < 1 || number > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

} // namespace

DemoStandIn::DemoStandIn(std::uint64_t seed, std::optional<double> visitorsPerMinute, QObject* parent)
    : QObject(parent)
    , m_seed(seed)
    , m_visitorsPerMinute(visitorsPerMinute)
    , m_program(defaultProgram())
{
    // The stand-in's complaints belong with the demo's own.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DemoStandIn::~DemoStandIn()
{
    // Ends the child while it can still leave by itself; QProcess's own destructor would kill a
    // running one.
    stop();
}

bool DemoStandIn::stop()
{
    // An end the demo asked for is no news for the log.
    disconnect(&m_process, &QProcess::finished, this, &DemoStandIn::stopped);
    // Holds for a child that was never started as well as for one that has already ended, whatever
    // its exit code was.
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.closeWriteChannel();
    // A stuck stand-in is not waited for long.
    if (m_process.waitForFinished(2000))
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    m_process.kill();
    // kill() does not wait, so the child gets up to one more second to go; stop() can block for
    // about three seconds in all.
    m_process.waitForFinished(1000);
    return false;
}

QString DemoStandIn::defaultProgram()
{
    // Installed, both programs live in bin/; in a build tree each has a folder of its own.
    const QString beside
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tidewick-posthog-sim"));
    // Also false when there is no such file, which is how a build tree run comes to use the
    // compiled-in path.
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QString::fromUtf8(TIDEWICK_POSTHOG_SIM_PATH);
}

bool DemoStandIn::start(QString* error)
{
    if (!QFileInfo(m_program).isExecutable()) {
        *error = QStringLiteral("the local PostHog stand-in %1 is missing (build the tidewick-posthog-sim target)")
                     .arg(m_program);
        return false;
    }
    QStringList arguments {QStringLiteral("--control"), QStringLiteral("--seed"), QString::number(m_seed)};
    // Seventeen significant digits are enough to read the same double back. A rate of 0 is passed
    // on too; only an empty optional leaves the option out.
    if (m_visitorsPerMinute)
        arguments << QStringLiteral("--visitors-per-minute") << QString::number(*m_visitorsPerMinute, 'g', 17);
    m_process.start(m_program, arguments);
    if (!m_process.waitForStarted(answerTimeoutMs)) {
        *error = QStringLiteral("cannot run the local PostHog stand-in %1: %2").arg(m_program, m_process.errorString());
        return false;
    }
    // The child speaks first, without a command. Its ready line has to be consumed here, or
    // request() would take it for the answer to the first command.
    const auto line = readLine(answerTimeoutMs);
    if (!line) {
        *error = QStringLiteral("the local PostHog stand-in %1").arg(stopReason());
        return false;
    }
    // The line holds the key, so it never goes into a message.
    if (!readReadyLine(*line)) {
        *error = QStringLiteral("the local PostHog stand-in did not say where it listens");
        return false;
    }
    // Connected only now, so that a child ending during startup is reported through `error` and
    // not logged by stopped() as well.
    connect(&m_process, &QProcess::finished, this, &DemoStandIn::stopped);
    return true;
}

// Sets the members only after every check has passed, so a rejected line leaves them as they were.
// Text that is not a JSON object gives an empty object, hence an empty URL, and fails the first
// test.
bool DemoStandIn::readReadyLine(const QByteArray& line)
{
    const QJsonObject ready = QJsonDocument::fromJson(line).object();
    const QUrl url(ready.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    const QString key = ready.value(QLatin1String("key")).toString();
    const QJsonArray projects = ready.value(QLatin1String("projects")).toArray();
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty() || key.isEmpty()
        || projects.isEmpty())
        return false;
    QList<DemoIsland> islands;
    for (const QJsonValue& project : projects) {
        // An entry that is not an object yields undefined values here, and one bad entry rejects
        // the whole line.
        const auto id = wholeNumber(project[QLatin1String("id")]);
        const QString name = project[QLatin1String("name")].toString();
        if (!id || name.isEmpty())
            return false;
        islands << DemoIsland {name, QString::number(*id)};
    }
    m_baseUrl = url;
    m_apiKey = key;
    m_islands = islands;
    return true;
}

void DemoStandIn::startLiveTraffic()
{
    // request() has already logged a missing answer, so only an answer without a true "live" is
    // logged here.
    const auto answer = request(QByteArrayLiteral("start-live-traffic"));
    if (answer && !answer->value(QLatin1String("live")).toBool())
        demoLog().error(QStringLiteral("The local PostHog stand-in did not start its live traffic."));
}

bool DemoStandIn::admitFirstVisitor()
{
    const auto answer = request(QByteArrayLiteral("admit-first-visitor"));
    return answer && answer->value(QLatin1String("admitted")).toBool();
}

std::optional<QByteArray> DemoStandIn::readLine(int timeoutMs)
{
    // One deadline covers the whole line: if part of it arrives after 4 of 10 seconds, the next
    // wait gets the remaining 6.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        const auto left = static_cast<int>(deadline.remainingTime());
        if (left <= 0 || !m_process.waitForReadyRead(left))
            return std::nullopt;
    }
    return m_process.readLine().trimmed();
}

std::optional<QJsonObject> DemoStandIn::request(const QByteArray& command)
{
    if (m_process.state() != QProcess::Running) {
        demoLog().error(QStringLiteral("The local PostHog stand-in is not running, so \"%1\" goes nowhere.")
                            .arg(QString::fromLatin1(command)));
        return std::nullopt;
    }
    m_process.write(command + '\n');
    // Each command is answered before the next one is sent, so the next line is this command's answer.
    const auto line = readLine(answerTimeoutMs);
    if (!line) {
        demoLog().error(QStringLiteral("The local PostHog stand-in did not answer \"%1\": it %2.")
                            .arg(QString::fromLatin1(command), stopReason()));
        return std::nullopt;
    }
    const QJsonObject answer = QJsonDocument::fromJson(*line).object();
    // A line that cannot be parsed ends up as an empty object and is refused like an explicit
    // error, so callers never see an empty answer.
    if (answer.contains(QLatin1String("error")) || answer.isEmpty()) {
        demoLog().error(QStringLiteral("The local PostHog stand-in refused \"%1\": %2")
                            .arg(QString::fromLatin1(command),
                                answer.value(QLatin1String("error")).toString(QStringLiteral("an unreadable answer"))));
        return std::nullopt;
    }
    return answer;
}

QString DemoStandIn::stopReason() const
{
    if (m_process.state() != QProcess::NotRunning)
        return QStringLiteral("gave no answer within %1 seconds").arg(answerTimeoutMs / 1000);
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("ended with exit code %1").arg(m_process.exitCode());
}

// Hears only of ends nobody asked for, as stop() disconnects it first. The process is no longer
// running by then, so stopReason() names the crash or the exit code.
void DemoStandIn::stopped()
{
    demoLog().error(
        QStringLiteral("The local PostHog stand-in %1; the islands cannot be reached any more.").arg(stopReason()));
}

} // namespace tidewick
