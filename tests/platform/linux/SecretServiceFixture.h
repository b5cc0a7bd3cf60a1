#pragma once

// What the Secret Service tests need around the backend: unique item names, the desktop's own
// secret-tool, and locking and unlocking the default collection the way a user's session would.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;
class QTemporaryDir;

namespace tidewick::test {

class SecretServiceFixture
{
public:
    struct ToolResult
    {
        int exitCode = -1;
        QByteArray output;
    };

    /// A service name no other test run uses.
    static QString uniqueService();
    /// Runs secret-tool with `arguments`, feeding it `input`; the exit code and standard output.
    static ToolResult secretTool(const QStringList& arguments, const QByteArray& input = {});
    /// Locks the default collection through org.freedesktop.Secret.Service.Lock; empty or the failure.
    static QString lockDefaultCollection();
    /// Unlocks the default collection with the test keyring's password; empty or the failure.
    static QString unlockDefaultCollection();
    /// Whether the default collection is locked right now.
    static bool defaultCollectionLocked();
    /// Starts `bus` as a session bus of its own, configured in `dir` without service files so nothing
    /// can be started on it; its address, or empty when it did not start.
    static QString startPrivateBus(QProcess* bus, const QTemporaryDir& dir);
};

} // namespace tidewick::test
