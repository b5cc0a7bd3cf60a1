#pragma once

// A session bus of the test's own: a dbus-daemon with no service folders (so nothing is started on
// demand, not even a keyring), stopped with the object. Programs under test get its address.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace tidewick::test {

class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    /// Starts the daemon; false (with `error`) when it does not come up.
    bool start(QString* error);
    /// The address to put in DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

} // namespace tidewick::test
