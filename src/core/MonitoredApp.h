#pragma once

// One island: an analytics project the user watches, with its look in the views. Its JSON form is what the
// settings store keeps, so decoding treats the bytes as outside input.

#include "core/AppAccentColor.h"
#include "core/AppLandmarkStyle.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

class QDebug;

namespace tidewick {

struct MonitoredApp
{
    QString id;
    QString name;
    QString projectId;
    QString hostFilter;
    AppAccentColor accent = AppAccentColor::coral;
    AppLandmarkStyle landmark = AppLandmarkStyle::bookshop;
    bool isEnabled = true;

    /// The JSON object with all seven keys; accent and landmark as their raw values.
    nlohmann::json toJson() const;

    /// The island described by `json`, or nothing (with the reason in `error`) when a key is missing, has the
    /// wrong type, holds invalid UTF-8 or names an unknown accent or landmark. Extra keys are ignored.
    static std::optional<MonitoredApp> fromJson(const nlohmann::json& json, QString* error = nullptr);

    /// The stored form of a list of islands: a compact UTF-8 JSON array of their objects.
    static QByteArray encodeList(const QList<MonitoredApp>& apps);

    /// The list stored in `bytes`, or nothing (with the reason in `error`) when the bytes are not a JSON array
    /// or any element fails to decode. Never throws.
    static std::optional<QList<MonitoredApp>> decodeList(const QByteArray& bytes, QString* error = nullptr);

    bool operator==(const MonitoredApp&) const = default;
};

/// Writes every field, for readable debug output.
QDebug operator<<(QDebug debug, const MonitoredApp& app);

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::MonitoredApp)
