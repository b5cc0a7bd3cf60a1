/*
 * Keeps preferences in a hash of variants, where each typed setter stores its own type and each
 * typed getter accepts only that type. Nothing is converted, so a value written with one type
 * reads as absent through the getter of another.
 */
#include "platform/MemoryPreferenceDomain.h"

namespace tidewick {

namespace {

// Compares the exact type because QVariant would otherwise convert: an int 5 put in with
// setStoredValue() gives nothing from doubleValue(), not 5.0.
template <typename T>
std::optional<T> typedValue(const QHash<QString, QVariant>& values, const QString& key)
{
    const auto it = values.constFind(key);
    if (it == values.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

} // namespace

std::optional<QString> MemoryPreferenceDomain::string(const QString& key) const
{
    return typedValue<QString>(m_values, key);
}

std::optional<QByteArray> MemoryPreferenceDomain::bytes(const QString& key) const
{
    return typedValue<QByteArray>(m_values, key);
}

std::optional<double> MemoryPreferenceDomain::doubleValue(const QString& key) const
{
    return typedValue<double>(m_values, key);
}

QVariant MemoryPreferenceDomain::storedValue(const QString& key) const
{
    // A missing key gives an invalid QVariant.
    return m_values.value(key);
}

void MemoryPreferenceDomain::setStoredValue(const QString& key, const QVariant& value)
{
    m_values.insert(key, value);
}

void MemoryPreferenceDomain::setString(const QString& key, const QString& value)
{
    m_values.insert(key, QVariant::fromValue(value));
}

void MemoryPreferenceDomain::setBytes(const QString& key, const QByteArray& value)
{
    m_values.insert(key, QVariant::fromValue(value));
}

void MemoryPreferenceDomain::setDouble(const QString& key, double value)
{
    m_values.insert(key, QVariant::fromValue(value));
}

void MemoryPreferenceDomain::remove(const QString& key)
{
    m_values.remove(key);
}

bool MemoryPreferenceDomain::contains(const QString& key) const
{
    return m_values.contains(key);
}

QString MemoryPreferenceDomain::location() const
{
    // Empty, as the values have no place outside this object.
    return QString();
}

} // namespace tidewick
