#include "core/NotchGeometry.h"

#include <QDebug>
#include <QLocale>

namespace tidewick {

QDebug operator<<(QDebug debug, const NotchGeometry& geometry)
{
    QDebugStateSaver saver(debug);
    // Shortest round-trip digits: geometries compare exactly, so the text must show every difference.
    const auto exact = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    debug.nospace().noquote() << "NotchGeometry(screen " << geometry.screenFrame << ", visible "
                              << geometry.visibleFrame << ", notch " << exact(geometry.notchWidth) << 'x'
                              << exact(geometry.notchHeight) << (geometry.hasHardwareNotch ? ", hardware" : ", none")
                              << ')';
    return debug;
}

} // namespace tidewick
