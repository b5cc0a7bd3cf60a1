// Runs the three keychain operations on the system store and prints, per operation, a line
// "<operation>\t<status>\t<description>" ("ok" for success). The no-Secret-Service test starts it on a
// bus of its own: the session bus connection is kept for the life of a process, so only a fresh process
// sees a different bus.

#include "settings/KeychainHelper.h"

#include <QCoreApplication>
#include <QString>
#include <QTextStream>

namespace {

QString line(const char* operation, const std::optional<tidewick::KeychainError>& error)
{
    QString text = QString::fromLatin1(operation) + QLatin1Char('\t');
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
    QTextStream out(stdout);
    const auto read = keychain.read();
    out << line("read", read.ok() ? std::nullopt : std::optional(read.error())) << '\n';
    out << line("save", keychain.save(QStringLiteral("fake-probe-key"))) << '\n';
    out << line("remove", keychain.remove()) << '\n';
    return 0;
}
