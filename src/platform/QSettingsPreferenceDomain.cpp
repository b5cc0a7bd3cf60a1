#include "platform/QSettingsPreferenceDomain.h"

#include <QLocale>
#include <QStringList>
#include <QVariant>

namespace tidewick {

QSettingsPreferenceDomain::QSettingsPreferenceDomain()
    : m_settings(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tidewick"), QStringLiteral("Tidewick")))
{ }

QSettingsPreferenceDomain::QSettingsPreferenceDomain(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::NativeFormat))
{ }

QSettingsPreferenceDomain::~QSettingsPreferenceDomain() = default;

std::optional<QString> QSettingsPreferenceDomain::string(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // The INI reader turns an unquoted "a, b" into a list; the text it came from is what was meant.
        return value.toStringList().join(QStringLiteral(", "));
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> QSettingsPreferenceDomain::bytes(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (value.metaType().id() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

std::optional<double> QSettingsPreferenceDomain::doubleValue(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    switch (value.metaType().id()) {
    case QMetaType::Double:
        // Only another QSettings of this process writing to the same file can leave a real double here.
        return value.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double number = value.toString().toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return number;
    }
    default:
        return std::nullopt;
    }
}

void QSettingsPreferenceDomain::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
}

void QSettingsPreferenceDomain::setBytes(const QString& key, const QByteArray& value)
{
    m_settings->setValue(key, value);
}

void QSettingsPreferenceDomain::setDouble(const QString& key, double value)
{
    // Stored as the text the file will hold, so a value reads the same before and after a round trip to disk.
    m_settings->setValue(key, QString::number(value, 'g', QLocale::FloatingPointShortest));
}

void QSettingsPreferenceDomain::remove(const QString& key)
{
    // QSettings reads an empty key as "the whole group", which would wipe every preference.
    if (key.isEmpty())
        return;
    m_settings->remove(key);
}

bool QSettingsPreferenceDomain::contains(const QString& key) const
{
    return m_settings->contains(key);
}

void QSettingsPreferenceDomain::sync()
{
    m_settings->sync();
}

QString QSettingsPreferenceDomain::fileName() const
{
    return m_settings->fileName();
}

} // namespace tidewick
