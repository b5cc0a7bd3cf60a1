/*
 * Finds an overlay's size by building the view itself and asking it, then remembers the answer
 * under a key of its texts, numbers and width. The four size methods share one table, where the
 * key's kind letter keeps them apart. The typeface is not in the key, so changing it has to empty
 * the table.
 */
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
    // Setting an equal typeface again keeps the remembered sizes.
    if (typeface == m_typeface)
        return;
    m_typeface = typeface;
    m_sizes.clear();
}

template <typename Measure>
QSizeF OverlayMetrics::remembered(const OverlayKey& key, Measure&& measure)
{
    if (const auto it = m_sizes.constFind(key); it != m_sizes.constEnd())
        return *it;
    // A new key arriving when 512 are held empties the whole table first; dropped sizes are
    // measured again when next asked for.
    if (m_sizes.size() >= kMostRemembered)
        m_sizes.clear();
    const QSizeF size = measure();
    m_sizes.insert(key, size);
    return size;
}

QSizeF OverlayMetrics::tagSize(const QString& emoji, const QString& name, int count, int hiddenCount, double maxWidth)
{
    // The colour is a fixed white and not in the key, so one stored size serves every accent and
    // must not come to depend on it.
    return remembered(OverlayKey {'t', emoji, name, QString(), count, hiddenCount, maxWidth},
        [&] { return AppLandmarkTag(emoji, name, count, Qt::white, m_typeface, maxWidth, hiddenCount).size(); });
}

QSizeF OverlayMetrics::bubbleSize(const QString& text)
{
    return remembered(OverlayKey {'b', text, QString(), QString(), 0, 0, 0},
        [&] { return SpeechBubbleView(text, Qt::white, false, m_typeface).size(); });
}

QSizeF OverlayMetrics::detailSize(const QString& title, const QString& firstLine, const QString& secondLine)
{
    return remembered(OverlayKey {'d', title, firstLine, secondLine, 0, 0, 0},
        [&] { return HoverDetailView(title, firstLine, secondLine, Qt::white, m_typeface).size(); });
}

QSizeF OverlayMetrics::captionSize(const QString& firstLine, const QString& secondLine, double maxWidth)
{
    return remembered(OverlayKey {'c', firstLine, secondLine, QString(), 0, 0, maxWidth},
        [&] { return EmptyStateCaption(firstLine, secondLine, m_typeface, maxWidth).size(); });
}

} // namespace tidewick
