#pragma once

// A log handle: the application identifier as subsystem plus a component category, rendered through
// QLoggingCategory as "<app id>.<Category>" so the usual QT_LOGGING_RULES filters apply. Every line is
// written as one harmless line (SafeText's oneLine(), at most 2,000 characters) with the API key
// replaced, since messages carry texts from outside: no answer can forge a line, send escapes to a
// terminal, flood the log or make it hold the key.

#include <QLoggingCategory>
#include <QString>

namespace tidewick {

class Logger
{
public:
    explicit Logger(const QString& category);

    /// Routine events worth keeping in the log.
    void info(const QString& message) const;
    /// Detail for developers; hidden unless debug output is enabled for the category.
    void debug(const QString& message) const;
    /// Failures.
    void error(const QString& message) const;

    /// The full category name, "<app id>.<Category>".
    QString categoryName() const;

    /// The application identifier every handle uses as its subsystem.
    static QString subsystem();

    /// Keeps `secret` (the API key as sent) out of every line written from now on, by any handle;
    /// an empty text forgets it.
    static void hideSecret(const QString& secret);

    /// `message` as a line of the log: the key replaced, one line, cut to the longest line length.
    static QString lineOf(const QString& message);

    /// When standard error is not a terminal (a journal, a file), starts every line with the time and
    /// its category, which a terminal reader does not need; QT_MESSAGE_PATTERN, when set, still wins.
    static void stampLinesWhenNotATerminal();

private:
    const QLoggingCategory* m_category;
};

} // namespace tidewick
