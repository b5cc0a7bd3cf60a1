#pragma once

// The text styles of the feed's rows on devices that measure text alike, and what laying a row out asks
// of them (the width of a text, its shortened form) and the layouts made of it, remembered from one
// layout to the next. Measuring a text makes the font engine shape it again every time, and for a text
// with a colour flag (a visitor's summary) that means decoding the flag's bitmap again to learn its
// advance; a list tick lays each row whose time changed out twice, and every repaint and hit test once
// more.
//
// A device's pixel ratio decides only how the glyphs are hinted (see Typeface), and the rows' hinting
// keeps every advance and line height as designed, so texts measure the same at any ratio: the panel,
// whose rows are measured on its window of ratio 2 but drawn on the layer images of ratio 1 that its
// painters put down through the device transform, measures every text once. Only drawing asks for the
// fonts hinted for the device drawn on.

#include "core/PostHogEvent.h"
#include "paint/TextStyle.h"
#include "views/EventRowView.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QPaintDevice;
class QPainter;

namespace tidewick {

class EventRowStyles
{
public:
    enum class Text
    {
        name,
        path,
        island,
        separator,
        summary,
        time,
        inspect
    };

    /// The styles of rows measured or drawn on `device`, shared by all devices that measure text alike
    /// (the same DPI and desktop fonts, whatever their pixel ratio). The reference lasts until the next
    /// call.
    static EventRowStyles& on(const QPaintDevice* device);

    /// The style that measures `text`; the island's and the Inspect label's colours are the row's to choose.
    const TextStyle& style(Text text) const
    {
        return (m_measuresLightlyHinted ? *m_lightlyHinted : *m_unhinted)[static_cast<std::size_t>(text)];
    }
    /// The style that draws `text` on `device`: the same measures, with glyphs hinted for its ratio.
    const TextStyle& style(Text text, const QPaintDevice* device);

    /// The advance of `s` in the style of `text`.
    double width(Text text, const QString& s);
    /// `s` in the style of `text` shortened to fit `width`, as TextStyle::elided shortens it.
    QString elided(Text text, const QString& s, double width, Qt::TextElideMode mode);

    /// Draws `s` in the style of `text` (in `color`) as TextStyle::draw does. A leading emoji (the summary's
    /// flag) is put down from a picture of it, made once for each place within a device pixel that it is
    /// drawn at: drawn as text, its colour bitmap would be decoded again every time, also to measure it.
    void draw(QPainter& painter, Text text, const QColor& color, double x, double centreY, const QString& s);

    /// The layout of a row of `event` showing `time` in `rect`, as `layOut` makes it, remembered: a tick
    /// lays each row whose time changed out for the time it showed and for the new one, and every paint
    /// and hit test lays the rows out again.
    EventRowView::Layout layout(const PostHogEvent& event, const QString& time, const QRectF& rect,
        const std::function<EventRowView::Layout()>& layOut);

    /// The height of a row's first line (name and path) and of its second (island, summary, time).
    double firstLine() const { return m_firstLine; }
    double secondLine() const { return m_secondLine; }

private:
    struct Device
    {
        int dpiX = 0;
        int dpiY = 0;
        QFont general;
        QFont fixed;
        bool operator==(const Device&) const = default;
    };
    using Styles = std::array<TextStyle, 7>;
    struct Measure
    {
        Text text;
        QString s;
        double width;
        Qt::TextElideMode mode;
        bool operator==(const Measure&) const = default;
        friend size_t qHash(const Measure& m, size_t seed = 0)
        {
            return qHashMulti(seed, static_cast<int>(m.text), m.s, m.width, static_cast<int>(m.mode));
        }
    };

    struct Row
    {
        PostHogEvent event;
        QString time;
        QRectF rect;
        bool operator==(const Row&) const = default;
        friend size_t qHash(const Row& r, size_t seed = 0)
        {
            return qHashMulti(seed, r.event.id, r.time, r.rect.x(), r.rect.y(), r.rect.width(), r.rect.height());
        }
    };

    struct Picture
    {
        QString emoji;
        Text text;
        QRgb color;
        double scale;
        QPointF within; // the baseline's place within its device pixel, as far as it shows
        bool lightlyHinted;
        bool operator==(const Picture&) const = default;
        friend size_t qHash(const Picture& p, size_t seed = 0)
        {
            return qHashMulti(
                seed, p.emoji, static_cast<int>(p.text), p.color, p.scale, p.within.x(), p.within.y(), p.lightlyHinted);
        }
    };

    static Device deviceOf(const QPaintDevice* device);
    static bool isLightlyHinted(const QPaintDevice* device);
    const Styles& stylesFor(const QPaintDevice* device);
    const QImage& picture(const Picture& key, const TextStyle& style);
    explicit EventRowStyles(const QPaintDevice* device);

    Device m_device;
    std::optional<Styles> m_lightlyHinted;
    std::optional<Styles> m_unhinted;
    bool m_measuresLightlyHinted; // with the first of the two made
    double m_firstLine;
    double m_secondLine;
    QHash<Measure, double> m_widths;
    QHash<Measure, QString> m_elided;
    QHash<Picture, QImage> m_pictures;
    QHash<Row, EventRowView::Layout> m_layouts;
};

} // namespace tidewick
