/*
 * Turns a screen choice into its stored text and back. Reading goes through named(), so the rule
 * that a blank name means the primary screen also holds for stored text: "named:" followed by
 * spaces reads as primary. A choice made by the factory functions comes back equal.
 */
#include "core/PanelScreenChoice.h"

#include <QDebug>

namespace tidewick {

namespace {

const QString kPrimary = QStringLiteral("primary");
const QString kPointer = QStringLiteral("pointer");
const QString kNamedPrefix = QStringLiteral("named:");

} // namespace

PanelScreenChoice PanelScreenChoice::named(const QString& name)
{
    if (name.trimmed().isEmpty())
        return primary();
    // Trimming serves the blank test alone; the name is kept as given, outer spaces included.
    return {Kind::named, name};
}

QString rawValue(const PanelScreenChoice& choice)
{
    switch (choice.kind) {
    case PanelScreenChoice::Kind::primary:
        return kPrimary;
    case PanelScreenChoice::Kind::pointer:
        return kPointer;
    case PanelScreenChoice::Kind::named:
        return kNamedPrefix + choice.screenName;
    }
    return kPrimary;
}

PanelScreenChoice panelScreenChoiceFromRawValue(const QString& raw)
{
    if (raw == kPointer)
        return PanelScreenChoice::pointer();
    // The name is the window system's and may hold anything, a colon included: all after the prefix is it.
    if (raw.startsWith(kNamedPrefix))
        return PanelScreenChoice::named(raw.mid(kNamedPrefix.size()));
    return PanelScreenChoice::primary();
}

QDebug operator<<(QDebug debug, const PanelScreenChoice& choice)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PanelScreenChoice(" << rawValue(choice) << ')';
    return debug;
}

} // namespace tidewick
