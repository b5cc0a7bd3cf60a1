#include "diorama/OverlayMetrics.h"

#include "diorama/AppLandmarkTag.h"
#include "diorama/EmptyStateCaption.h"
#include "diorama/HoverDetailView.h"
#include "diorama/SpeechBubbleView.h"

#include <QColor>

namespace tidewick {

namespace {

// Enough for every tag, bubble and caption of a long session's recent frames.
constexpr qsizetype kMostRemembered = 512;

} // namespace

OverlayMetrics::OverlayMetrics(Typeface typeface)
    : m_typeface(std::move(typeface))
{ }

void OverlayMetrics::setTypeface(const Typeface& typeface)
{
    if (typeface == m_typeface)
        return;
    m_typeface = typeface;
    m_sizes.clear();
}

template <typename Measure>
QSizeF OverlayMetrics::remembered(const QString& key, Measure&& measure)
{
    if (const auto it = m_sizes.constFind(key); it != m_sizes.constEnd())
        return *it;
    if (m_sizes.size() >= kMostRemembered)
        m_sizes.clear();
    const QSizeF size = measure();
    m_sizes.insert(key, size);
    return size;
}

QSizeF OverlayMetrics::tagSize(const QString& emoji, const QString& name, int count, int hiddenCount, double maxWidth)
{
    const QString key = QStringLiteral("t\x1f%1\x1f%2\x1f%3\x1f%4\x1f%5")
                            .arg(emoji, name, QString::number(count), QString::number(hiddenCount),
                                QString::number(maxWidth, 'g', 17));
    return remembered(
        key, [&] { return AppLandmarkTag(emoji, name, count, Qt::white, m_typeface, maxWidth, hiddenCount).size(); });
}

QSizeF OverlayMetrics::bubbleSize(const QString& text)
{
    return remembered(
        QStringLiteral("b\x1f") + text, [&] { return SpeechBubbleView(text, Qt::white, false, m_typeface).size(); });
}

QSizeF OverlayMetrics::detailSize(const QString& title, const QString& firstLine, const QString& secondLine)
{
    const QString key = QStringLiteral("d\x1f%1\x1f%2\x1f%3").arg(title, firstLine, secondLine);
    return remembered(key, [&] { return HoverDetailView(title, firstLine, secondLine, Qt::white, m_typeface).size(); });
}

QSizeF OverlayMetrics::captionSize(const QString& firstLine, const QString& secondLine, double maxWidth)
{
    const QString key
        = QStringLiteral("c\x1f%1\x1f%2\x1f%3").arg(firstLine, secondLine, QString::number(maxWidth, 'g', 17));
    return remembered(key, [&] { return EmptyStateCaption(firstLine, secondLine, m_typeface, maxWidth).size(); });
}

} // namespace tidewick
