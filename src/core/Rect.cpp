#include "core/Rect.h"

#include <QDebug>
#include <QLocale>

namespace tidewick {

QDebug operator<<(QDebug debug, const Rect& rect)
{
    QDebugStateSaver saver(debug);
    // Shortest round-trip digits: rectangles compare exactly, so the text must show every difference.
    const auto exact = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    debug.nospace().noquote() << "Rect(" << exact(rect.x) << ", " << exact(rect.y) << ' ' << exact(rect.width) << 'x'
                              << exact(rect.height) << ')';
    return debug;
}

} // namespace tidewick
