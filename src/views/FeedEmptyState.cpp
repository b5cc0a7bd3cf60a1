/*
 * Paints a symbol, a title and a wrapped hint as one column centred in an area. wrap() breaks the
 * hint into lines first, because the column's total height decides where its top goes. paint()
 * then walks y downward from that top, one part at a time.
 */
#include "views/FeedEmptyState.h"

#include "paint/Shading.h"
#include "views/SymbolPainter.h"
#include "paint/TextStyle.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <vector>

namespace tidewick {

namespace {

constexpr double kSpacing = 6;
constexpr double kSidePadding = 20;
constexpr double kSymbolSize = 20;

// Lines of `text` broken to fit `width`, each centred.
struct Wrapped
{
    std::vector<QString> lines;
    double lineHeight = 0;
    double height() const { return lineHeight * static_cast<double>(lines.size()); }
};

Wrapped wrap(const QString& text, const TextStyle& style, double width, const QPaintDevice* device)
{
    Wrapped wrapped;
    wrapped.lineHeight = style.lineHeight();
    QTextLayout layout(text, style.font(), device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what breaks the line, so its start and length are read only
        // afterwards. A width of 0 from a narrow area is raised to 1.
        line.setLineWidth(std::max(width, 1.0));
        // Trimming drops the space the line broke at, which would otherwise shift the centred text
        // to the left.
        wrapped.lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return wrapped;
}

} // namespace

void FeedEmptyState::paint(QPainter& painter, const QRectF& area)
{
    const QPaintDevice* device = painter.device();
    const TextStyle title(12, QFont::Medium, Shading::white(0.65), device);
    const TextStyle hint(10, QFont::Normal, Shading::white(0.4), device);
    const double width = std::max(0.0, area.width() - 2 * kSidePadding);
    const QString titleText = QStringLiteral("No live events yet");
    const Wrapped hintLines = wrap(
        QStringLiteral("Choose Simulate Visitor in the tray menu or the panel's right-click menu, or open Settings "
                       "(Ctrl+,) to connect PostHog."),
        hint, width, device);

    const double symbolSide = SymbolPainter::side(kSymbolSize);
    const double total = symbolSide + kSpacing + title.lineHeight() + kSpacing + hintLines.height();
    // A symbol of 24, a title line of 15 and two hint lines of 12 make 24 + 6 + 15 + 6 + 24 = 75,
    // so around a centre of 100 the column starts at 62.5. A column taller than the area sticks
    // out equally above and below.
    double y = area.center().y() - total / 2.0;
    const double cx = area.center().x();

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    SymbolPainter::paint(painter, QStringLiteral("antenna.radiowaves.left.and.right"), kSymbolSize,
        Shading::white(0.35), QRectF(cx - symbolSide / 2.0, y, symbolSide, symbolSide));
    y += symbolSide + kSpacing;
    // The text is placed by its vertical middle, hence half a line is added to the top.
    title.draw(painter, cx - title.width(titleText) / 2.0, y + title.lineHeight() / 2.0, titleText);
    y += title.lineHeight() + kSpacing;
    for (const QString& line : hintLines.lines) {
        hint.draw(painter, cx - hint.width(line) / 2.0, y + hintLines.lineHeight / 2.0, line);
        y += hintLines.lineHeight;
    }
    painter.restore();
}

} // namespace tidewick
