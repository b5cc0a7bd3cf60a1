#pragma once

// Collects the log lines written while it is alive, so tests can pin the exact texts.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

namespace tidewick::test {

struct LogLine
{
    QtMsgType type;
    QString category;
    QString message;
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return m_lines; }
    /// The messages of the captured lines, in order, optionally only those of one type.
    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    /// Everything captured, one line each, for a failure message or a leak check.
    QString all() const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    std::vector<LogLine> m_lines;
    QtMessageHandler m_previous;
    LogCapture* m_outer;
};

} // namespace tidewick::test
