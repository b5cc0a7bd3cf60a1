#include "platform/QSettingsPreferenceDomain.h"

#include "platform/Logger.h"

#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QVariant>

namespace tidewick {

QSettingsPreferenceDomain::QSettingsPreferenceDomain()
    : m_settings(std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tidewick"), QStringLiteral("Tidewick")))
{
    keepUnreadableFile();
}

QSettingsPreferenceDomain::QSettingsPreferenceDomain(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::NativeFormat))
{
    keepUnreadableFile();
}

QSettingsPreferenceDomain::~QSettingsPreferenceDomain() = default;

void QSettingsPreferenceDomain::keepUnreadableFile()
{
    // QSettings keeps the lines it could parse and drops the rest when it next saves the file; a copy taken
    // before then keeps what a hand edit (or a broken disk) left for the person to recover.
    if (m_settings->status() != QSettings::FormatError)
        return;
    const QString file = m_settings->fileName();
    const QString copy = file + QStringLiteral(".unreadable");
    QFile::remove(copy);
    const Logger logger(QStringLiteral("Settings"));
    if (QFile::copy(file, copy))
        logger.error(QStringLiteral("The preference file %1 has lines that could not be read; the file was copied to "
                                    "%2 before they are dropped")
                         .arg(file, copy));
    else
        logger.error(QStringLiteral("The preference file %1 has lines that could not be read, and could not be copied "
                                    "to %2; they are dropped when it is next saved")
                         .arg(file, copy));
}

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

QVariant QSettingsPreferenceDomain::storedValue(const QString& key) const
{
    return m_settings->value(key);
}

void QSettingsPreferenceDomain::setStoredValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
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

QString QSettingsPreferenceDomain::location() const
{
    return fileName();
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
