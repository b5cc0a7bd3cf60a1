#pragma once

// Launch at login on freedesktop desktops: an autostart entry $XDG_CONFIG_HOME/autostart/<app id>.desktop
// whose Exec is the installed program. The entry counts as enabled only while it exists, is not hidden
// (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false) and still starts this very program.
// "Installed" is decided as the program runs, wherever it was installed to: the program is the one
// that the launcher installed beside it (<prefix>/share/applications/<app id>.desktop) starts.

#include "platform/LoginItem.h"

#include <QString>
#include <QStringList>

namespace tidewick {

class XdgAutostartLoginItem : public LoginItem
{
public:
    struct Paths
    {
        QString applicationFile;
        QString installedFile;
        QString autostartDirectory;
        QStringList startArguments = {};
    };

    /// The running program, the program its installed launcher starts, the user's autostart folder.
    static Paths systemPaths(const QStringList& startArguments);

    /// The program that the launcher installed beside `applicationFile` starts; empty without one.
    static QString launcherProgram(const QString& applicationFile);

    /// An item that compares `paths.applicationFile` with `paths.installedFile` and keeps its entry in
    /// `paths.autostartDirectory`.
    explicit XdgAutostartLoginItem(Paths paths);

    bool runsFromInstalledLocation() const override;
    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;
    QString unavailableReason() const override;

    /// The full path of the autostart entry, "<autostart folder>/<app id>.desktop".
    QString entryPath() const;

private:
    Paths m_paths;
};

} // namespace tidewick
