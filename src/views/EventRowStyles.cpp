#include "views/EventRowStyles.h"

#include "paint/Shading.h"
#include "paint/Typeface.h"

#include <QFontDatabase>
#include <QPaintDevice>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tidewick {

namespace {

// A list shows at most a dozen rows, each with a handful of texts and the times it passes through; far
// more entries mean rows long gone, which are let go all at once.
constexpr qsizetype kMeasuresKept = 2048;
// A dozen rows' flags, each at the place within a pixel downwards that its row rests at, and a few more.
constexpr qsizetype kPicturesKept = 48;
// A dozen rows at the times they pass through while the list scrolls a little; more are let go at once.
constexpr qsizetype kLayoutsKept = 256;
// Room around an emoji's picture for what its glyph draws beyond its advance.
constexpr int kPictureMargin = 2;

// The leading grapheme of `s` when it is an emoji of the supplementary planes (a flag's pair of regional
// indicators, the globe): the colour glyphs whose bitmaps the font engine decodes on every draw.
QString leadingEmoji(const QString& s)
{
    if (s.size() < 2 || !s.at(0).isHighSurrogate() || QChar::surrogateToUcs4(s.at(0), s.at(1)) < 0x1F000)
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, s);
    const qsizetype end = graphemes.toNextBoundary();
    return end > 0 ? s.left(end) : QString();
}

} // namespace

EventRowStyles::Device EventRowStyles::deviceOf(const QPaintDevice* device)
{
    Device d;
    d.dpiX = device ? device->logicalDpiX() : 96;
    d.dpiY = device ? device->logicalDpiY() : 96;
    d.general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    d.fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return d;
}

bool EventRowStyles::isLightlyHinted(const QPaintDevice* device)
{
    return device && device->devicePixelRatioF() < Typeface::lightHintingBelowPixelRatio;
}

EventRowStyles& EventRowStyles::on(const QPaintDevice* device)
{
    // Rows are measured on the panel's window and drawn on its buffers, which measure alike; a second
    // screen of another DPI adds one more.
    static std::vector<std::unique_ptr<EventRowStyles>> kept;
    const Device wanted = deviceOf(device);
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&](const std::unique_ptr<EventRowStyles>& s) { return s->m_device == wanted; });
    if (found != kept.end())
        return **found;
    if (kept.size() >= 4)
        kept.erase(kept.begin());
    kept.push_back(std::unique_ptr<EventRowStyles>(new EventRowStyles(device)));
    return *kept.back();
}

EventRowStyles::EventRowStyles(const QPaintDevice* device)
    : m_device(deviceOf(device))
    , m_measuresLightlyHinted(isLightlyHinted(device))
{
    stylesFor(device);
    m_firstLine = std::max(style(Text::name).lineHeight(), style(Text::path).lineHeight());
    m_secondLine = std::max({style(Text::island).lineHeight(), style(Text::separator).lineHeight(),
        style(Text::summary).lineHeight(), style(Text::time).lineHeight()});
}

// Made at the first text measured or drawn on a device hinted this way.
const EventRowStyles::Styles& EventRowStyles::stylesFor(const QPaintDevice* device)
{
    std::optional<Styles>& styles = isLightlyHinted(device) ? m_lightlyHinted : m_unhinted;
    if (!styles) {
        styles.emplace(Styles {TextStyle(12, QFont::DemiBold, Shading::white(1), device),
            TextStyle(11, QFont::Normal, Shading::white(0.58), device, Typeface::Design::monospaced),
            TextStyle(9.5, QFont::DemiBold, Shading::white(1), device),
            TextStyle(Typeface::bodyPixelSize, QFont::Normal, Shading::white(0.3), device),
            TextStyle(10, QFont::Medium, Shading::white(0.48), device),
            TextStyle(10, QFont::Medium, Shading::white(0.45), device),
            TextStyle(10, QFont::DemiBold, Shading::white(1), device)});
    }
    return *styles;
}

const TextStyle& EventRowStyles::style(Text text, const QPaintDevice* device)
{
    return stylesFor(device)[static_cast<std::size_t>(text)];
}

double EventRowStyles::width(Text text, const QString& s)
{
    const Measure key {text, s, 0, Qt::ElideNone};
    if (const auto found = m_widths.constFind(key); found != m_widths.cend())
        return *found;
    if (m_widths.size() >= kMeasuresKept)
        m_widths.clear();
    // A leading emoji is measured once on its own: its advance adds to the rest's exactly.
    const QString emoji = leadingEmoji(s);
    const double measured = emoji.isEmpty() || emoji.size() == s.size()
        ? style(text).width(s)
        : width(text, emoji) + style(text).width(s.mid(emoji.size()));
    m_widths.insert(key, measured);
    return measured;
}

QString EventRowStyles::elided(Text text, const QString& s, double width, Qt::TextElideMode mode)
{
    // What fits needs no shortening; its width is likely known already.
    if (this->width(text, s) <= width)
        return s;
    const Measure key {text, s, width, mode};
    if (const auto found = m_elided.constFind(key); found != m_elided.cend())
        return *found;
    if (m_elided.size() >= kMeasuresKept)
        m_elided.clear();
    // A leading emoji stays whole when the rest is shortened after it (shaped with it, its bitmap would be
    // decoded again); the rest starts after it exactly as it would inside, so it is shortened the same.
    const TextStyle& shortening = style(text);
    const QString emoji = mode == Qt::ElideRight ? leadingEmoji(s) : QString();
    const double rest = width - (emoji.isEmpty() ? 0 : this->width(text, emoji));
    const QString shortened = !emoji.isEmpty() && rest >= shortening.width(QString(QChar(0x2026)))
        ? emoji + shortening.elided(s.mid(emoji.size()), rest, mode)
        : shortening.elided(s, width, mode);
    m_elided.insert(key, shortened);
    return shortened;
}

EventRowView::Layout EventRowStyles::layout(const PostHogEvent& event, const QString& time, const QRectF& rect,
    const std::function<EventRowView::Layout()>& layOut)
{
    Row key {event, time, rect};
    if (const auto found = m_layouts.constFind(key); found != m_layouts.cend())
        return *found;
    if (m_layouts.size() >= kLayoutsKept)
        m_layouts.clear();
    return *m_layouts.insert(std::move(key), layOut());
}

void EventRowStyles::draw(QPainter& painter, Text text, const QColor& color, double x, double centreY, const QString& s)
{
    const TextStyle& style = this->style(text, painter.device());
    const QString emoji = leadingEmoji(s);
    const QTransform toDevice = painter.deviceTransform();
    if (emoji.isEmpty() || toDevice.type() > QTransform::TxScale || toDevice.m11() != toDevice.m22()
        || toDevice.m11() <= 0) {
        style.withColor(color).draw(painter, x, centreY, s);
        return;
    }
    const double baseline = centreY - style.lineHeight() / 2.0 + style.ascent();
    const QPointF at = toDevice.map(QPointF(x, baseline));
    const QPointF pixel(std::floor(at.x()), std::floor(at.y()));
    // The raster engine puts a colour glyph down at the whole pixel its position falls in across, and
    // rounds it down the baseline: only the place within a pixel downwards tells two pictures apart.
    const QImage& image = picture(Picture {emoji, text, color.rgba(), toDevice.m11(), QPointF(0, at.y() - pixel.y()),
                                      isLightlyHinted(painter.device())},
        style);
    painter.save();
    const QTransform deviceOnly = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(deviceOnly.inverted());
    painter.drawImage(pixel - QPointF(kPictureMargin, kPictureMargin + image.height() / 2), image);
    painter.restore();
    // Drawn alone, the rest of the text starts where it would after the emoji: the emoji's advance is a
    // whole number of the font engine's 1/64 pixels, which adds to the start exactly as it would inside.
    style.withColor(color).draw(painter, x + width(text, emoji), centreY, s.mid(emoji.size()));
}

// The emoji drawn as text over transparency, its baseline at the picture's vertical middle and at the
// same place within a device pixel as where it is put down: a colour glyph is blended as an image, so
// the picture blended the same way gives the same pixels.
const QImage& EventRowStyles::picture(const Picture& key, const TextStyle& style)
{
    if (const auto found = m_pictures.constFind(key); found != m_pictures.cend())
        return *found;
    if (m_pictures.size() >= kPicturesKept)
        m_pictures.clear();
    const double side = std::max(style.lineHeight(), width(key.text, key.emoji));
    const int extent = static_cast<int>(std::ceil(side * key.scale)) + kPictureMargin;
    QImage image(extent + 2 * kPictureMargin, 2 * extent, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setTransform(QTransform(key.scale, 0, 0, key.scale, kPictureMargin + key.within.x(),
            kPictureMargin + image.height() / 2 + key.within.y()));
        painter.setFont(style.font());
        painter.setPen(QColor::fromRgba(key.color));
        painter.drawText(QPointF(0, 0), key.emoji);
    }
    return *m_pictures.insert(key, std::move(image));
}

} // namespace tidewick
