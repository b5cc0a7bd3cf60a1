/*
 * Turns symbol names into tinted square pixmaps. A request is checked against the symbol table,
 * then looked up in a process-wide cache; on a miss the SVG is rendered from the program's
 * resources, recoloured and stored. The cache has no lock, so calls belong on the GUI thread.
 */
#include "platform/SymbolImages.h"

#include "platform/SymbolTable.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace tidewick {

namespace {

// Views ask for the same few tinted sizes on every frame; a small cache keeps that to a lookup.
constexpr qsizetype kCacheLimit = 96;

QHash<QString, QPixmap>& cache()
{
    static QHash<QString, QPixmap> pixmaps;
    static const bool releasedWithTheApplication = [] {
        // Pixmaps belong to the GUI application; none may outlive it in a static.
        qAddPostRoutine([] { pixmaps.clear(); });
        return true;
    }();
    Q_UNUSED(releasedWithTheApplication);
    return pixmaps;
}

QString resourcePath(const QString& name)
{
    // Resources are filed under the symbol name, not under the table's icon path.
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

QString cacheKey(const QString& name, double pointSize, const QColor& color, double devicePixelRatio)
{
    // Six significant digits identify a size, so 13 and 13.0000001 share one entry; the colour
    // counts with its alpha.
    return name + QLatin1Char('|') + QString::number(pointSize, 'g', 6) + QLatin1Char('|')
        + QString::number(color.rgba64(), 16) + QLatin1Char('|') + QString::number(devicePixelRatio, 'g', 6);
}

} // namespace

QPixmap SymbolImages::pixmap(const QString& name, double pointSize, const QColor& color, double devicePixelRatio)
{
    // The negated comparisons also turn away NaN, which a plain "<= 0" would let through.
    if (!contains(name) || !(pointSize > 0) || !(devicePixelRatio > 0) || !std::isfinite(pointSize * devicePixelRatio))
        return {};
    const QString key = cacheKey(name, pointSize, color, devicePixelRatio);
    if (const auto found = cache().constFind(key); found != cache().constEnd())
        return found.value();

    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    // The side is in device pixels: 13 points at ratio 2 give 13 * 1.2 * 2 = 31.2, so 31.
    const int side = std::clamp(static_cast<int>(std::lround(pointSize * frameScale * devicePixelRatio)), 1, 4096);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must end before the image is moved from, hence the inner scope.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The icons are single-colour shapes; keeping their coverage and replacing the colour is
        // exactly how template symbols are tinted.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    // Set only after painting, since a ratio set earlier would scale the painter's coordinates.
    image.setDevicePixelRatio(devicePixelRatio);
    QPixmap result = QPixmap::fromImage(std::move(image));

    // A full cache is emptied whole; pixmaps already handed out stay valid because they share
    // their data.
    if (cache().size() >= kCacheLimit)
        cache().clear();
    cache().insert(key, result);
    return result;
}

bool SymbolImages::contains(const QString& name)
{
    return std::any_of(SymbolTable::entries.begin(), SymbolTable::entries.end(),
        [&name](const SymbolTable::Entry& entry) { return name == QLatin1String(entry.name); });
}

QStringList SymbolImages::names()
{
    QStringList result;
    for (const SymbolTable::Entry& entry : SymbolTable::entries)
        result << QString::fromLatin1(entry.name);
    return result;
}

QByteArray SymbolImages::licenseText()
{
    QFile file(QStringLiteral(":/symbols/LICENSE"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tidewick
