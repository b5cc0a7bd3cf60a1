#pragma once

// The typeface of the stage's tags, bubbles and caption: the desktop's UI font unless a family is named
// (tests name one, so their pictures do not depend on the desktop), with colour emoji as the fallback.

#include <QFont>
#include <QString>

namespace tidewick {

class OverlayTypeface
{
public:
    /// The desktop's UI font; `family` names another one instead.
    explicit OverlayTypeface(QString family = {});

    /// The named family, or empty for the desktop's UI font.
    const QString& family() const { return m_family; }

    /// The font of `pixelSize` stage points and `weight`, for a painter whose device has 96 dpi.
    QFont font(double pixelSize, QFont::Weight weight) const;

    bool operator==(const OverlayTypeface&) const = default;

private:
    QString m_family;
};

} // namespace tidewick
