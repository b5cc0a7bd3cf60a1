#pragma once

// The preference domain kept by QSettings in the platform's native format: on Linux an INI file in the
// XDG config dir (Tidewick/Tidewick.conf), on macOS the user defaults. Writes are handed to QSettings,
// which saves them from the event loop and at destruction.
//
// INI files have no number type: a double is kept as its shortest round-trip decimal text, and a number
// read accepts text that is a complete decimal number (which is also what a hand edit of the file
// produces). Text that the INI reader split at unquoted commas is joined back, since only a hand edit
// can produce it and nothing here writes a list. A file with lines QSettings cannot parse is copied beside
// itself ("<file>.unreadable") at opening, since the next save drops those lines.

#include "platform/PreferenceDomain.h"

#include <QSettings>

#include <memory>

namespace tidewick {

class QSettingsPreferenceDomain : public PreferenceDomain
{
public:
    /// The user's own domain, named for the program.
    QSettingsPreferenceDomain();
    /// A domain kept in the native-format file at `filePath` (tests, the demo).
    explicit QSettingsPreferenceDomain(const QString& filePath);
    ~QSettingsPreferenceDomain() override;

    std::optional<QString> string(const QString& key) const override;
    std::optional<QByteArray> bytes(const QString& key) const override;
    std::optional<double> doubleValue(const QString& key) const override;
    QVariant storedValue(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBytes(const QString& key, const QByteArray& value) override;
    void setDouble(const QString& key, double value) override;
    void setStoredValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    QString location() const override;

    /// Writes pending changes to storage now instead of from the event loop.
    void sync();
    /// Where the values live: the file path on Linux.
    QString fileName() const;

private:
    void keepUnreadableFile();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace tidewick
