/*
 * Keeps the saved word and both colours of each accent in one constant table, which the lookups in
 * either direction and the full list all walk. A new accent therefore needs one new row here, and
 * the place of that row decides its place in the list.
 */
#include "core/AppAccentColor.h"

#include <QDebug>

namespace tidewick {

namespace {

struct AccentEntry
{
    AppAccentColor accent;
    // Changing a word makes values saved under the old one unreadable; the reverse lookup then
    // returns nothing.
    const char* raw;
    // Red, green and blue from 0 to 1, the range QColor::fromRgbF accepts.
    float color[3];
    float roofShadow[3];
};

// One row per case, in declaration order, so the raw value and both colours cannot drift apart.
constexpr AccentEntry kAccents[] = {
    {AppAccentColor::coral, "coral", {1.00f, 0.49f, 0.42f}, {0.76f, 0.30f, 0.28f}},
    {AppAccentColor::indigo, "indigo", {0.52f, 0.56f, 1.00f}, {0.34f, 0.36f, 0.76f}},
    {AppAccentColor::mint, "mint", {0.34f, 0.90f, 0.64f}, {0.18f, 0.64f, 0.44f}},
    {AppAccentColor::amber, "amber", {1.00f, 0.74f, 0.30f}, {0.78f, 0.52f, 0.16f}},
    {AppAccentColor::sky, "sky", {0.38f, 0.78f, 1.00f}, {0.20f, 0.54f, 0.80f}},
    {AppAccentColor::rose, "rose", {0.98f, 0.50f, 0.72f}, {0.76f, 0.30f, 0.52f}},
};

const AccentEntry& entryFor(AppAccentColor accent)
{
    for (const AccentEntry& entry : kAccents) {
        if (entry.accent == accent)
            return entry;
    }
    // Reached only by a value without a row, such as a number cast to the enum; it is treated as
    // coral, so the reference returned is valid.
    return kAccents[0];
}

} // namespace

QString rawValue(AppAccentColor accent)
{
    return QString::fromLatin1(entryFor(accent).raw);
}

std::optional<AppAccentColor> appAccentColorFromRawValue(const QString& raw)
{
    for (const AccentEntry& entry : kAccents) {
        if (raw == QLatin1String(entry.raw))
            return entry.accent;
    }
    return std::nullopt;
}

QList<AppAccentColor> allAppAccentColors()
{
    QList<AppAccentColor> all;
    for (const AccentEntry& entry : kAccents)
        all.append(entry.accent);
    return all;
}

QColor color(AppAccentColor accent)
{
    const auto& c = entryFor(accent).color;
    return QColor::fromRgbF(c[0], c[1], c[2]);
}

QColor roofShadow(AppAccentColor accent)
{
    const auto& c = entryFor(accent).roofShadow;
    return QColor::fromRgbF(c[0], c[1], c[2]);
}

QDebug operator<<(QDebug debug, AppAccentColor accent)
{
    // Puts the caller's spacing and quoting back on return; otherwise nospace() and noquote()
    // would carry on to whatever is written next.
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "AppAccentColor(" << rawValue(accent) << ')';
    return debug;
}

} // namespace tidewick
