#pragma once

// Starting the program when the user logs in: the platform's registration of the program itself. Only the
// installed program registers; a copy run from a build tree must never put itself into the user's session.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tidewick {

class LoginItem
{
public:
    virtual ~LoginItem();

    /// Whether the running program is the installed one, the only one that may register.
    virtual bool runsFromInstalledLocation() const = 0;
    /// Whether the platform will start this program at the next login; asks the platform on every call.
    virtual bool isEnabled() const = 0;
    /// Registers (true) or unregisters (false) the program; the failure's description, or nothing on success.
    virtual std::optional<QString> setEnabled(bool enabled) = 0;
    /// Why this program may not register, in a sentence for the settings window; only asked while
    /// runsFromInstalledLocation() is false.
    virtual QString unavailableReason() const;
};

/// The platform's login items: an XDG autostart entry on Linux, the login-item service on macOS.
/// `startArguments` go on the command line the session starts the program with.
std::shared_ptr<LoginItem> createSystemLoginItem(const QStringList& startArguments);

} // namespace tidewick
