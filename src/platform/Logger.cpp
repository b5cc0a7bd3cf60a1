/*
 * Gives each log handle a process-wide Qt category and sends its messages there as cleaned lines.
 * Handles for the same component share one category, and info(), debug() and error() all pass
 * their text through lineOf(). The hidden secret is one value for all handles, so hideSecret()
 * must run before the first message that could carry it.
 */
#include "platform/Logger.h"

#include "platform/SafeText.h"

#include <QMutex>

#include <unistd.h>

#include <map>
#include <memory>

namespace tidewick {

namespace {

// QLoggingCategory keeps a pointer to its name, so names and categories live for the whole process.
struct CategoryEntry
{
    QByteArray name;
    std::unique_ptr<QLoggingCategory> category;
};

const QLoggingCategory* categoryFor(const QString& component)
{
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<CategoryEntry>> entries;
    QMutexLocker lock(&mutex);
    auto& entry = entries[component];
    if (!entry) {
        entry = std::make_unique<CategoryEntry>();
        // Set before the category is built, which keeps the pointer from constData(); changing the
        // name later would leave it dangling.
        entry->name = (Logger::subsystem() + QLatin1Char('.') + component).toUtf8();
        // The info threshold leaves debug output off until a filter rule enables it.
        entry->category = std::make_unique<QLoggingCategory>(entry->name.constData(), QtInfoMsg);
    }
    return entry->category.get();
}

constexpr qsizetype longestLine = 2'000;

QMutex secretMutex;
QString hiddenSecret;

} // namespace

void Logger::hideSecret(const QString& secret)
{
    QMutexLocker lock(&secretMutex);
    hiddenSecret = secret;
}

QString Logger::lineOf(const QString& message)
{
    QString secret;
    {
        QMutexLocker lock(&secretMutex);
        secret = hiddenSecret;
    }
    // The secret goes first: cutting first could split it at the limit and leave a beginning that
    // no longer matches.
    return oneLine(withoutSecret(message, secret), longestLine);
}

Logger::Logger(const QString& category)
    : m_category(categoryFor(category))
{ }

void Logger::info(const QString& message) const
{
    qCInfo(*m_category).noquote() << lineOf(message);
}

void Logger::debug(const QString& message) const
{
    qCDebug(*m_category).noquote() << lineOf(message);
}

void Logger::error(const QString& message) const
{
    qCCritical(*m_category).noquote() << lineOf(message);
}

QString Logger::categoryName() const
{
    return QString::fromUtf8(m_category->categoryName());
}

QString Logger::subsystem()
{
    return QStringLiteral(TIDEWICK_APP_ID);
}

void Logger::stampLinesWhenNotATerminal()
{
    if (isatty(STDERR_FILENO) || qEnvironmentVariableIsSet("QT_MESSAGE_PATTERN"))
        return;
    qSetMessagePattern(
        QStringLiteral("%{time yyyy-MM-ddThh:mm:ss.zzz} %{type} %{if-category}%{category}: %{endif}%{message}"));
}

} // namespace tidewick
