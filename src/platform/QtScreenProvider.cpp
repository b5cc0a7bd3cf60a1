#include "platform/QtScreenProvider.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace tidewick {

QtScreenProvider::QtScreenProvider(QObject* parent)
    : ScreenProvider(parent)
{
    const auto screenList = QGuiApplication::screens();
    for (QScreen* screen : screenList)
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        Q_EMIT screensChanged();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenProvider::screensChanged);
    // The primary screen is the pivot of the y flip, so a new primary moves every y-up rectangle.
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenProvider::screensChanged);
}

void QtScreenProvider::watchScreen(QScreen* screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenProvider::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenProvider::screensChanged);
}

QList<ScreenInfo> QtScreenProvider::screens() const
{
    QList<ScreenInfo> out;
    const auto screenList = QGuiApplication::screens();
    for (const QScreen* screen : screenList) {
        ScreenInfo info;
        info.name = screen->name();
        info.frame = fromQtGeometry(screen->geometry());
        info.visibleFrame = fromQtGeometry(screen->availableGeometry());
        out.push_back(info);
    }
    return out;
}

std::optional<qsizetype> QtScreenProvider::primaryScreenIndex() const
{
    // Never the screen of the focused window: opening the settings on another monitor must not move the panel.
    const qsizetype index = QGuiApplication::screens().indexOf(QGuiApplication::primaryScreen());
    if (index < 0)
        return std::nullopt;
    return index;
}

QRectF QtScreenProvider::primaryScreenQtGeometry() const
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

QPointF QtScreenProvider::pointerLocation() const
{
    // The centre of the pixel under the pointer: a point on a pixel's edge would fall outside a frame
    // at one of its edges once y is flipped.
    return fromQtPoint(QPointF(QCursor::pos()) + QPointF(0.5, 0.5));
}

} // namespace tidewick
