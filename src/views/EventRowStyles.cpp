#include "views/EventRowStyles.h"

#include "paint/Shading.h"
#include "paint/Typeface.h"

#include <QFontDatabase>
#include <QPaintDevice>

#include <algorithm>
#include <memory>
#include <vector>

namespace tidewick {

namespace {

// A list shows at most a dozen rows, each with a handful of texts and the times it passes through; far
// more entries mean rows long gone, which are let go all at once.
constexpr qsizetype kMeasuresKept = 2048;

} // namespace

EventRowStyles::Device EventRowStyles::deviceOf(const QPaintDevice* device)
{
    Device d;
    d.dpiX = device ? device->logicalDpiX() : 96;
    d.dpiY = device ? device->logicalDpiY() : 96;
    d.lightlyHinted = device && device->devicePixelRatioF() < Typeface::lightHintingBelowPixelRatio;
    d.general = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    d.fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return d;
}

EventRowStyles& EventRowStyles::on(const QPaintDevice* device)
{
    // Rows are drawn on the panel's window and, while it moves, on buffers of the same density; a
    // second screen or a test's other ratio adds one more.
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
    , m_styles {TextStyle(12, QFont::DemiBold, Shading::white(1), device),
          TextStyle(11, QFont::Normal, Shading::white(0.58), device, Typeface::Design::monospaced),
          TextStyle(9.5, QFont::DemiBold, Shading::white(1), device),
          TextStyle(Typeface::bodyPixelSize, QFont::Normal, Shading::white(0.3), device),
          TextStyle(10, QFont::Medium, Shading::white(0.48), device),
          TextStyle(10, QFont::Medium, Shading::white(0.45), device),
          TextStyle(10, QFont::DemiBold, Shading::white(1), device)}
{
    m_firstLine = std::max(style(Text::name).lineHeight(), style(Text::path).lineHeight());
    m_secondLine = std::max({style(Text::island).lineHeight(), style(Text::separator).lineHeight(),
        style(Text::summary).lineHeight(), style(Text::time).lineHeight()});
}

double EventRowStyles::width(Text text, const QString& s)
{
    const Measure key {text, s, 0, Qt::ElideNone};
    if (const auto found = m_widths.constFind(key); found != m_widths.cend())
        return *found;
    if (m_widths.size() >= kMeasuresKept)
        m_widths.clear();
    const double measured = style(text).width(s);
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
    const QString shortened = style(text).elided(s, width, mode);
    m_elided.insert(key, shortened);
    return shortened;
}

} // namespace tidewick
