#pragma once

// GoogleTest printers for Qt texts and the core records, so a failed comparison shows the values instead of
// their bytes. Any test that compares these types can include it.

#include "core/AppAccentColor.h"
#include "core/AppLandmarkStyle.h"
#include "core/ConnectionStatus.h"
#include "core/DiscoveredPostHogProject.h"
#include "core/MonitoredApp.h"
#include "core/NotchGeometry.h"
#include "core/NotchState.h"
#include "core/PlazaTheme.h"
#include "core/PostHogEvent.h"
#include "core/PostHogHost.h"
#include "core/Rect.h"

#include <QByteArray>
#include <QColor>
#include <QDebug>
#include <QString>
#include <QUrl>

#include <ostream>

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

namespace tidewick {

inline void PrintTo(PostHogHost value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(PlazaTheme value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(AppAccentColor value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(AppLandmarkStyle value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(NotchState value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const Rect& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const NotchGeometry& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const ConnectionStatus& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const PostHogEvent& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const MonitoredApp& value, std::ostream* os)
{
    *os << test::debugText(value);
}
inline void PrintTo(const DiscoveredPostHogProject& value, std::ostream* os)
{
    *os << test::debugText(value);
}

} // namespace tidewick
