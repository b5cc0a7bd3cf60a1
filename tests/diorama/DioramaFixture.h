#pragma once

// Shared makings of the diorama tests: islands, events and visitors with chosen fields, one fixed
// instant, the tests' typeface, and rendering helpers.

#include "core/MonitoredApp.h"
#include "core/PlazaTheme.h"
#include "core/PostHogEvent.h"
#include "core/TimePoint.h"
#include "paint/Typeface.h"
#include "diorama/OverlayMetrics.h"
#include "diorama/PlazaFrame.h"
#include "diorama/PlazaVisitor.h"
#include "support/ImageProbe.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace tidewick {
class DrawingSurface;
}

namespace tidewick::test {

/// The instant every picture and pose test is taken at: 2025-06-01 21:30:00 UTC.
TimePoint fixedNow();

/// The typeface of every picture, so no test depends on the desktop's font.
Typeface testTypeface();

// Overlay sizes in the test typeface, remembered across the tests of a binary.
OverlayMetrics& testMetrics();

/// An island with `id` (and name "Island <id>").
MonitoredApp app(const QString& id, AppAccentColor accent = AppAccentColor::coral,
    AppLandmarkStyle landmark = AppLandmarkStyle::bookshop, bool enabled = true);

/// An event of visitor `distinctId` on island `appId`, `ageSeconds` before fixedNow().
PostHogEvent event(const QString& distinctId, const QString& appId, const QString& name = QStringLiteral("$pageview"),
    double ageSeconds = 30, const std::optional<QString>& path = std::nullopt);

/// A visitor on `appId` with a chosen seed whose latest event is `ageSeconds` old.
PlazaVisitor visitor(const QString& id, const QString& appId, std::uint64_t seed, double ageSeconds = 30,
    const QString& eventName = QStringLiteral("$pageview"));

/// A transparent image of `size` points at `scale`, painted by `draw` in points.
QImage paintPicture(QSizeF size, double scale, const std::function<void(tidewick::DrawingSurface&)>& draw);

/// The frame painted directly at `scale`, in the tests' typeface.
QImage renderFrame(const PlazaFrame& frame, double scale);

/// A busy stage of `size`: four islands (one of each look but the studio), eight visitors of whom some
/// cheer and one is selected, at `now`.
PlazaFrame sampleFrame(PlazaTheme theme, TimePoint now = fixedNow(), QSizeF size = QSizeF(372, 176));

} // namespace tidewick::test
