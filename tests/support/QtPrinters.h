#pragma once

// GoogleTest printers for the Qt values tests compare, so a failed comparison shows texts instead of bytes.

#include <QByteArray>
#include <QColor>
#include <QDebug>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <ostream>
#include <string>

namespace tidewick::test {

/// The value as QDebug writes it.
template <typename T>
std::string debugText(const T& value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text.toStdString();
}

} // namespace tidewick::test

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << tidewick::test::debugText(bytes);
}

inline void PrintTo(const QUrl& url, std::ostream* os)
{
    *os << url.toString(QUrl::FullyEncoded).toStdString();
}

inline void PrintTo(const QColor& color, std::ostream* os)
{
    *os << tidewick::test::debugText(color);
}

inline void PrintTo(const QVariant& value, std::ostream* os)
{
    // Cut short: a row may hold megabytes.
    *os << tidewick::test::debugText(value).substr(0, 300);
}

inline void PrintTo(const QVariantMap& map, std::ostream* os)
{
    *os << tidewick::test::debugText(map).substr(0, 300);
}
