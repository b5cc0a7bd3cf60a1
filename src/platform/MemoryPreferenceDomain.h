#pragma once

// A preference domain that lives in memory and keeps every value with the type it was written with: the
// demo's throw-away domain and the stand-in for the layers above the settings in their tests.

#include "platform/PreferenceDomain.h"

#include <QHash>
#include <QVariant>

namespace tidewick {

class MemoryPreferenceDomain : public PreferenceDomain
{
public:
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

private:
    QHash<QString, QVariant> m_values;
};

} // namespace tidewick
