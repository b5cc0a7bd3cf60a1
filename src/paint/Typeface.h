#pragma once

// The typeface of everything Tidewick paints: the desktop's UI font unless a family is named (tests
// name one, so their pictures do not depend on the desktop), with colour emoji as the fallback. Sizes
// are given in logical pixels (the points of the design) and stay exact for fractional sizes whatever
// DPI the device reports.

#include <QFont>
#include <QString>

#include <future>

class QPaintDevice;

namespace tidewick {

class Typeface
{
public:
    enum class Design
    {
        standard,
        monospaced
    };

    /// Devices below this pixel ratio get lightly hinted text; at it and above, unhinted outlines.
    static constexpr double lightHintingBelowPixelRatio = 1.5;

    /// The toolkit's default body text size, for text the design gives no font.
    static constexpr double bodyPixelSize = 13.0;

    /// The desktop's UI font; `family` names another one instead.
    explicit Typeface(QString family = {});

    /// The named family, or empty for the desktop's UI font.
    const QString& family() const { return m_family; }

    /// The font of `pixelSize` logical pixels and `weight` for text drawn on `device` (null: a 96 DPI
    /// device, as the stage's overlay images are, which keeps unhinted outlines).
    QFont font(double pixelSize, QFont::Weight weight, const QPaintDevice* device = nullptr,
        Design design = Design::standard) const;

    bool operator==(const Typeface&) const = default;

    /// Starts loading, on a worker, what the first text measured needs: the font database (every
    /// installed font listed, the biggest single piece of start-up) and the family the desktop's font
    /// resolves to. Qt shares the database between threads behind its own lock, so text measured
    /// meanwhile just waits for what is left. Call once the application object exists, and let the
    /// answer go before it does: its destructor waits for the worker, which needs the application.
    [[nodiscard]] static std::future<void> preload();

private:
    QString m_family;
};

} // namespace tidewick
