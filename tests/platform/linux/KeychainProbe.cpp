// Runs keychain operations on the system store, those named on the command line in their order (read,
// save and remove without any), and prints, per operation, a line "<operation>\t<status>\t<description>"
// ("ok" for success, followed by the key a read found). "interrupted-read" reads on a thread of its own
// while this one interrupts the store until the read returns, as the keychain queue does past its
// deadline. The tests that need a bus of their own start it
// there: the session bus connection is kept for the life of a process, so only a fresh process sees a
// different bus.

#include "settings/KeychainHelper.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <atomic>
#include <thread>

namespace {

QString line(const QString& operation, const std::optional<tidewick::KeychainError>& error)
{
    QString text = operation + QLatin1Char('\t');
    if (!error)
        return text + QStringLiteral("ok");
    return text + QString::number(error->status()) + QLatin1Char('\t') + error->description();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const tidewick::KeychainHelper keychain(QStringLiteral("dev.tidewick.test.probe"),
        QStringLiteral("posthog-personal-api-key"), tidewick::createSystemSecretBackend());
    QStringList operations = app.arguments().mid(1);
    if (operations.isEmpty())
        operations = {QStringLiteral("read"), QStringLiteral("save"), QStringLiteral("remove")};
    QTextStream out(stdout);
    for (const QString& operation : operations) {
        if (operation == QLatin1String("read")) {
            const auto read = keychain.read();
            out << line(operation, read.ok() ? std::nullopt : std::optional(read.error()));
            if (read.ok() && read.value())
                out << '\t' << *read.value();
        } else if (operation == QLatin1String("interrupted-read")) {
            std::atomic<bool> done = false;
            std::optional<tidewick::KeychainError> error;
            std::thread reader([&] {
                const auto read = keychain.read();
                if (!read.ok())
                    error = read.error();
                done = true;
            });
            while (!done) {
                keychain.backend()->interrupt();
                std::this_thread::yield();
            }
            reader.join();
            out << line(operation, error);
        } else if (operation == QLatin1String("save")) {
            out << line(operation, keychain.save(QStringLiteral("fake-probe-key")));
        } else {
            out << line(operation, keychain.remove());
        }
        out << '\n';
    }
    return 0;
}
