/*
 * Builds a notch view on virtual time and drives it as a user would. A test picks a screen
 * geometry and passes it to makeView, which must run before anything that settles with a view,
 * renders or sends mouse input, since those last two dereference m_view. Events are stamped from
 * the same clock the view receives, so their ages do not depend on real time.
 */
#include "views/ViewsFixture.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace tidewick::test {

NotchGeometry hardwareNotch(double width, double height)
{
    NotchGeometry geometry;
    geometry.screenFrame = Rect {0, 0, 1512, 982};
    geometry.visibleFrame = Rect {0, 0, 1512, 950};
    geometry.notchWidth = width;
    geometry.notchHeight = height;
    geometry.hasHardwareNotch = true;
    return geometry;
}

NotchGeometry noNotch()
{
    NotchGeometry geometry;
    geometry.screenFrame = Rect {0, 0, 1920, 1080};
    geometry.visibleFrame = Rect {0, 0, 1920, 1055};
    geometry.notchWidth = 168;
    geometry.notchHeight = 34;
    geometry.hasHardwareNotch = false;
    return geometry;
}

ViewsFixture::ViewsFixture() = default;

ViewsFixture::~ViewsFixture()
{
    // The view holds raw addresses of the fixture's members, so it is destroyed while they are all
    // still alive.
    m_view.reset();
}

void ViewsFixture::makeView(const NotchGeometry& geometry)
{
    m_windowModel.setGeometry(geometry);
    m_view = std::make_unique<NotchView>(&m_client, &m_settings, &m_windowModel, &m_clock, &m_scheduler, &m_opener);
    // As wide as the widest panel frame (compact or expanded) and as tall as the expanded one.
    const double width = std::max({410.0, geometry.notchWidth + 230, 380.0, geometry.notchWidth + 264});
    // A 200 wide notch gives max(410, 430, 380, 464) = 464, and the 168 substitute gives 432.
    // Rounding up keeps a fractional width from being cut.
    m_view->resize(static_cast<int>(std::ceil(width)), 380);
    m_view->show();
    settle();
}

PostHogEvent ViewsFixture::event(const QString& uuid, const QString& visitor, double secondsAgo,
    const QString& eventName, const QString& appId) const
{
    PostHogEvent e;
    // The app prefix keeps equal uuids apart across apps, as in "app-1:u1".
    e.id = appId + QLatin1Char(':') + uuid;
    e.appId = appId;
    e.appName = QStringLiteral("Shop");
    e.projectId = QStringLiteral("101");
    e.eventName = eventName;
    e.timestamp = m_clock.now() - secondsToDuration(secondsAgo);
    e.distinctId = appId + QLatin1Char(':') + visitor;
    e.personId = QStringLiteral("person-") + uuid;
    e.pathname = QStringLiteral("/pricing");
    e.countryCode = QStringLiteral("us");
    e.os = QStringLiteral("Mac OS X");
    return e;
}

MonitoredApp ViewsFixture::island(const QString& id, const QString& projectId, AppAccentColor accent)
{
    MonitoredApp app;
    app.id = id;
    app.name = QStringLiteral("Island ") + id;
    app.projectId = projectId;
    app.accent = accent;
    app.isEnabled = true;
    return app;
}

void ViewsFixture::settle(double seconds)
{
    // Queued changes are delivered first so that animations they start exist before time advances;
    // the second pass delivers what the advance queued.
    QCoreApplication::processEvents();
    m_scheduler.advanceBy(seconds);
    QCoreApplication::processEvents();
}

QImage ViewsFixture::render(double devicePixelRatio) const
{
    const QSize size = m_view->size() * devicePixelRatio;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps unpainted areas transparent.
    m_view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void ViewsFixture::mouse(QEvent::Type type, QPointF point, Qt::MouseButton button)
{
    // Qt expects the buttons held after the event: the pressed one on a press, none on a release.
    // A move is therefore always a hover, whatever button is passed.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent event(type, point, m_view->mapToGlobal(point), type == QEvent::MouseMove ? Qt::NoButton : button,
        buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view.get(), &event);
}

void ViewsFixture::click(QPointF point)
{
    mouse(QEvent::MouseButtonPress, point);
    mouse(QEvent::MouseButtonRelease, point);
}

} // namespace tidewick::test
