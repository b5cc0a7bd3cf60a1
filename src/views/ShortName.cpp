/*
 * Shortens a name by counting grapheme clusters, stopping as soon as the limit is passed.
 */
#include "views/ShortName.h"

#include <QTextBoundaryFinder>

namespace tidewick {

namespace {

constexpr int kLongest = 14;
constexpr int kKept = 13;

} // namespace

QString shortName(const QString& displayName)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, displayName);
    qsizetype endOfKept = 0;
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == kKept)
            endOfKept = graphemes.position();
        // A name of 14 clusters stays whole; the 15th triggers the cut back to the 13th.
        if (count > kLongest)
            return displayName.left(endOfKept) + QChar(0x2026);
    }
    return displayName;
}

} // namespace tidewick
