#pragma once

// Outside clicks on X11: XInput 2.2 raw button events selected on the root window through Qt's own
// xcb connection. Raw events reach every client that selected them, also while another client holds
// a pointer grab (from XI 2.2 on), and need no grab of our own, so other programs are not disturbed.

#include "platform/OutsideClickMonitor.h"

#include <QAbstractNativeEventFilter>

struct xcb_connection_t;

namespace tidewick {

class XInput2ClickMonitor : public OutsideClickMonitor, private QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    /// Needs a QGuiApplication on the xcb platform; elsewhere start() refuses.
    explicit XInput2ClickMonitor(QObject* parent = nullptr);
    ~XInput2ClickMonitor() override;

    bool start() override;
    void stop() override;
    bool isRunning() const override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool negotiateVersion();
    void selectRawPresses(bool enabled);
    bool isPointerOverOwnWindow() const;

    xcb_connection_t* m_connection = nullptr;
    quint32 m_root = 0;
    quint8 m_opcode = 0;
    bool m_negotiated = false;
    bool m_running = false;
};

} // namespace tidewick
