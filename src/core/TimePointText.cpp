/*
 * Joins a whole-second date to a separately padded microsecond count, because QDateTime keeps only
 * milliseconds.
 */
#include "core/TimePointText.h"

#include <QDateTime>

namespace tidewick {

QString isoTextWithMicroseconds(TimePoint t)
{
    // Rounding down rather than toward zero keeps the fraction positive before 1970: -1 µs becomes
    // second -1 with 999999.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(t);
    const auto fraction = std::chrono::duration_cast<std::chrono::microseconds>(t - seconds).count();
    QString text = QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), Qt::UTC)
                       .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    return text + QLatin1Char('.') + QString::number(fraction).rightJustified(6, QLatin1Char('0')) + QLatin1Char('Z');
}

} // namespace tidewick
