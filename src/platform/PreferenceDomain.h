#pragma once

// The user's preference domain: a flat map from dotted keys to text, bytes and numbers. Reads are typed
// and strict, so that a value of another type reads as missing instead of being converted behind the
// caller's back; the settings store's defaults and clamps then decide what a missing value means.

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace tidewick {

class PreferenceDomain
{
public:
    virtual ~PreferenceDomain();

    /// The text stored at `key`, or nothing when the key is missing or holds another type.
    virtual std::optional<QString> string(const QString& key) const = 0;
    /// The bytes stored at `key`, or nothing when the key is missing or holds another type.
    virtual std::optional<QByteArray> bytes(const QString& key) const = 0;
    /// The number stored at `key`, or nothing when the key is missing or holds another type.
    virtual std::optional<double> doubleValue(const QString& key) const = 0;

    /// Whatever is stored at `key`, of any type, to be set aside unread; invalid when the key is missing.
    virtual QVariant storedValue(const QString& key) const = 0;

    /// Stores `value` as text at `key`, replacing whatever was there.
    virtual void setString(const QString& key, const QString& value) = 0;
    /// Stores `value` as bytes at `key`, replacing whatever was there.
    virtual void setBytes(const QString& key, const QByteArray& value) = 0;
    /// Stores `value` as a number at `key`, replacing whatever was there.
    virtual void setDouble(const QString& key, double value) = 0;
    /// Stores `value`, as storedValue() handed it back, at `key`, so that it reads back in the same form.
    virtual void setStoredValue(const QString& key, const QVariant& value) = 0;
    /// Deletes `key` and its value; a missing key is left as it is.
    virtual void remove(const QString& key) = 0;
    /// Whether `key` holds a value of any type.
    virtual bool contains(const QString& key) const = 0;
    /// Where the values live, in a form the person can find (a file path), or empty when nowhere on disk.
    virtual QString location() const = 0;
};

} // namespace tidewick
