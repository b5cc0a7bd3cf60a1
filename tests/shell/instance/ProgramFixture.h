#pragma once

// Runs a `tidewick` program offscreen on a private session bus with throw-away home folders: one long-
// running instance and any number of later starts. Waiting is for processes and bus answers only.

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tidewick::test {

struct Answer
{
    int exitCode = -1;
    QString out;
    QString err;
};

class ProgramFixture : public ::testing::Test
{
protected:
    static constexpr int kTimeoutMs = 10000;

    void SetUp() override;
    void TearDown() override;

    /// The program every start runs; the built one unless a test says otherwise.
    void setProgram(const QString& program) { m_program = program; }

    /// A session of our own: home and XDG folders in the temporary folder, no display, and either the
    /// private bus or a bus address that leads nowhere.
    QProcessEnvironment environment(bool withBus) const;
    /// One start with `arguments`, waited for.
    Answer run(const QStringList& arguments, bool withBus = true) const;
    /// Starts the instance and waits for its launch line.
    void startInstance(bool withBus = true);
    /// Everything the instance logged so far.
    QString instanceLog();
    /// Whether anyone owns the program's bus name.
    bool nameTaken() const;
    /// What `--status --json` answers.
    QJsonObject status() const;
    /// Starts a keyring of the session's own on the private bus, holding `apiKey` where the program looks
    /// for it, and waits until it answers.
    void startKeyringWithKey(const QString& apiKey);

    QTemporaryDir m_home;
    PrivateBus m_bus;
    std::unique_ptr<QDBusConnection> m_connection;
    QProcess m_instance;
    QProcess m_keyring;
    QString m_instanceLog;
    QString m_program = QStringLiteral(TIDEWICK_PROGRAM);
};

} // namespace tidewick::test
