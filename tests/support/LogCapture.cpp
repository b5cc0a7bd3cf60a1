/*
 * Collects Qt log messages while an instance lives. Construction installs the static handler and
 * makes the instance current; destruction restores the previous handler and outer capture, so
 * nested captures must end in reverse order.
 */
#include "support/LogCapture.h"

namespace tidewick::test {

namespace {
LogCapture* g_current = nullptr;
}

LogCapture::LogCapture()
    : m_outer(g_current)
{
    g_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
    g_current = m_outer;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only the innermost capture gets the message, which is not passed on to the previous handler.
    if (g_current)
        g_current->m_lines.push_back({type, QString::fromUtf8(context.category ? context.category : ""), message});
}

QStringList LogCapture::messages() const
{
    QStringList out;
    for (const auto& line : m_lines)
        out << line.message;
    return out;
}

QStringList LogCapture::messages(QtMsgType type) const
{
    QStringList out;
    for (const auto& line : m_lines)
        if (line.type == type)
            out << line.message;
    return out;
}

QString LogCapture::all() const
{
    QStringList out;
    for (const auto& line : m_lines)
        out << line.category + QStringLiteral(": ") + line.message;
    return out.join(QLatin1Char('\n'));
}

} // namespace tidewick::test
