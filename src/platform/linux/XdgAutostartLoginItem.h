#pragma once

// Launch at login on freedesktop desktops: an autostart entry $XDG_CONFIG_HOME/autostart/<app id>.desktop
// whose Exec is the installed program. The entry counts as enabled only while it exists, is not hidden
// (Hidden=true, or GNOME's X-GNOME-Autostart-enabled=false) and still starts this very program.

#include "platform/LoginItem.h"

#include <QString>

namespace tidewick {

class XdgAutostartLoginItem : public LoginItem
{
public:
    struct Paths
    {
        QString applicationFile;
        QString installedFile;
        QString autostartDirectory;
    };

    /// The running program, the install path recorded at build time and the user's autostart folder.
    static Paths systemPaths();

    /// An item that compares `paths.applicationFile` with `paths.installedFile` and keeps its entry in
    /// `paths.autostartDirectory`.
    explicit XdgAutostartLoginItem(Paths paths = systemPaths());

    bool runsFromInstalledLocation() const override;
    bool isEnabled() const override;
    std::optional<QString> setEnabled(bool enabled) override;

    /// The full path of the autostart entry, "<autostart folder>/<app id>.desktop".
    QString entryPath() const;

private:
    Paths m_paths;
};

} // namespace tidewick
