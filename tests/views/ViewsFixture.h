#pragma once

// A notch view over the client rig and a window model on virtual time, with helpers to
// feed events, let animations settle and render the view into images at a chosen pixel ratio.

#include "client/PostHogClient.h"
#include "core/MonitoredApp.h"
#include "core/NotchGeometry.h"
#include "core/PostHogEvent.h"
#include "notch/NotchWindowModel.h"
#include "support/ClientRig.h"
#include "views/RecordingUrlOpener.h"
#include "views/NotchView.h"
#include "support/ImageProbe.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

namespace tidewick::test {

/// A notched screen 200 wide and 32 tall, like a 14-inch laptop's.
NotchGeometry hardwareNotch(double width = 200, double height = 32);
/// An external screen without a notch: the substitute 168 × 34.
NotchGeometry noNotch();

class ViewsFixture : public ::testing::Test, public ClientRig
{
public:
    ViewsFixture();
    ~ViewsFixture() override;

    /// Creates the view for `geometry`, as large as the largest panel frame and shown offscreen.
    void makeView(const NotchGeometry& geometry = hardwareNotch());

    /// An event of `appId` by `visitor`, `secondsAgo` before now.
    PostHogEvent event(const QString& uuid, const QString& visitor, double secondsAgo,
        const QString& eventName = QStringLiteral("$pageview"), const QString& appId = QStringLiteral("app-1")) const;

    /// An enabled island `id` with project `projectId`.
    static MonitoredApp island(
        const QString& id, const QString& projectId, AppAccentColor accent = AppAccentColor::sky);

    /// Lets queued model changes reach the view and moves virtual time on by `seconds`, so that every
    /// animation started by them comes to rest.
    void settle(double seconds = 3.0);

    /// The view painted into an image of `devicePixelRatio`, over transparency.
    QImage render(double devicePixelRatio = 1.0) const;

    /// Sends a mouse event of `type` at `point` (view coordinates) to the view.
    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button = Qt::LeftButton);
    /// A press and release at `point`.
    void click(QPointF point);

    NotchWindowModel m_windowModel;
    RecordingUrlOpener m_opener;
    std::unique_ptr<NotchView> m_view;
};

} // namespace tidewick::test
