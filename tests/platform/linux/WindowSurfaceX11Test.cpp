// What the X server holds of a window after frames sent through its surface: rectangles of many sizes
// and places go round the ring several times over, a frame too big for the ring takes Qt's own way,
// and a paint of Qt's own comes between frames. Read back from the server, the window must hold every
// frame's pixels where it put them. A view of small frames never makes the ring.

#include "platform/DisplaySession.h"
#include "platform/WindowSurface.h"
#include "platform/linux/X11Connection.h"

#include <QBackingStore>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace tidewick;

namespace {

// The window's pixels as the X server holds them.
QImage serverPixels(QWidget& window)
{
    xcb_connection_t* connection = qtX11Connection();
    waitForDisplayServer();
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_drawable_t>(window.winId()), 0, 0,
            static_cast<std::uint16_t>(window.width()), static_cast<std::uint16_t>(window.height()), ~0U),
        nullptr);
    if (!reply)
        return {};
    QImage image(window.width(), window.height(), QImage::Format_ARGB32_Premultiplied);
    std::memcpy(image.bits(), xcb_get_image_data(reply), static_cast<std::size_t>(image.sizeInBytes()));
    std::free(reply);
    return image;
}

// Whether this process maps the surfaces' ring.
bool ringMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("tidewick-pixels");
}

class WindowSurfaceX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!qtX11Connection())
            GTEST_SKIP() << "needs the X11 display of the test environment";
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(600, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        expected = QImage(window.size(), QImage::Format_ARGB32_Premultiplied);
    }

    // Fills `rects` of the window with `color` the way a view does it, and sends them through `through`.
    void sendFrame(const QList<QRect>& rects, QColor color, WindowSurface* through = nullptr)
    {
        WindowSurface& surface = through ? *through : this->surface;
        QImage* pixels = surface.pixels(window.backingStore());
        ASSERT_NE(pixels, nullptr);
        QPainter into(pixels);
        QPainter model(&expected);
        QRegion region;
        for (const QRect& rect : rects) {
            into.fillRect(rect, color);
            model.fillRect(rect, color);
            region += rect;
        }
        into.end();
        surface.send(window.backingStore(), window.windowHandle(), region);
    }

    QWidget window;
    WindowSurface surface;
    QImage expected;
};

TEST_F(WindowSurfaceX11, TheServerHoldsEveryFrameWhereItWasPut)
{
    sendFrame({window.rect()}, Qt::darkGray);
    EXPECT_EQ(serverPixels(window), expected);

    // About 60 kB to 280 kB a frame, a few rectangles each: the ring comes round every few frames.
    for (int frame = 0; frame < 40; ++frame) {
        const int size = 60 + (frame * 37) % 140;
        const QRect first((frame * 53) % (600 - size), (frame * 29) % (400 - size), size + 80, size);
        const QRect second((frame * 17) % 300, 300 + frame % 90, 250, 10);
        sendFrame({first & window.rect(), second & window.rect()}, QColor::fromHsv((frame * 47) % 360, 200, 230));
        if (frame % 8 == 7) {
            EXPECT_EQ(serverPixels(window), expected) << "after frame " << frame;
        }
    }

    // A whole window of pixels is more than the ring takes at once.
    sendFrame({window.rect()}, Qt::darkCyan);
    sendFrame({QRect(10, 10, 50, 50)}, Qt::yellow);
    EXPECT_EQ(serverPixels(window), expected);

    // A paint of Qt's own between two frames, over pixels the next frame writes again.
    window.repaint();
    expected.fill(Qt::transparent);
    sendFrame({QRect(0, 0, 300, 200)}, Qt::magenta);
    EXPECT_EQ(serverPixels(window), expected);
}

TEST_F(WindowSurfaceX11, SmallFramesGoInsideTheirRequestsAndNeverMakeTheRing)
{
    sendFrame({window.rect()}, Qt::darkGray);
    sendFrame({QRect(0, 0, 200, 100)}, Qt::gray);
    ASSERT_TRUE(ringMapped()) << "a large frame takes the ring";
    surface.release();
    EXPECT_FALSE(ringMapped());

    // A bar's figure at twice the density, about 23 kB a frame, after the stage has given the ring back.
    WindowSurface bar(WindowSurface::Frames::small);
    for (int frame = 0; frame < 5; ++frame)
        sendFrame({QRect(20 + frame * 7, 30, 96, 60)}, QColor::fromHsv(frame * 60, 200, 230), &bar);
    EXPECT_FALSE(ringMapped());
    EXPECT_EQ(serverPixels(window), expected);
}

} // namespace
