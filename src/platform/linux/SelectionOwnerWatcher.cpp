#include "platform/linux/SelectionOwnerWatcher.h"

#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace tidewick {

namespace {

// The same version Qt asks for on this connection: the server keeps one version per client, and the
// last request sets it.
bool xfixesUsable(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present)
        return false;
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
    const bool usable = version && version->major_version >= 1;
    std::free(version);
    return usable;
}

} // namespace

SelectionOwnerWatcher::SelectionOwnerWatcher(const char* prefix, QObject* parent)
    : QObject(parent)
    , m_connection(qtX11Connection())
{
    if (!m_connection || !xfixesUsable(m_connection))
        return;
    m_firstEvent = xcb_get_extension_data(m_connection, &xcb_xfixes_id)->first_event;
    constexpr std::uint32_t changes = XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
        | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
        | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE;
    int number = 0;
    for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)); screen.rem;
         xcb_screen_next(&screen), ++number) {
        // Interned even when nobody has yet: the selection is watched before anyone takes it.
        const QByteArray name = prefix + QByteArray::number(number);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
        if (!atom)
            continue;
        m_selections.append(atom->atom);
        xcb_xfixes_select_selection_input(m_connection, screen.data->root, atom->atom, changes);
        std::free(atom);
    }
    xcb_flush(m_connection);
    if (!m_selections.isEmpty())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

SelectionOwnerWatcher::~SelectionOwnerWatcher()
{
    if (m_selections.isEmpty())
        return;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool SelectionOwnerWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != m_firstEvent + XCB_XFIXES_SELECTION_NOTIFY)
        return false;
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    if (!m_selections.contains(notify->selection))
        return false;
    // Never act inside Qt's event dispatch: a listener may make windows (a tray icon) right away.
    QMetaObject::invokeMethod(this, &SelectionOwnerWatcher::ownerChanged, Qt::QueuedConnection);
    return false; // Qt's clipboard reads these events too, for selections of its own
}

} // namespace tidewick
