/*
 * Turns the nested D-Bus structure of a menu layout into a tree of plain nodes and answers
 * questions about each node from its property map. Reading consumes the argument in wire order, so
 * the begin, read and end calls must match the structure exactly.
 */
#include "DBusMenuNode.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QStringList>

namespace tidewick::test {

namespace {

// A nested D-Bus value arrives either demarshalled already or still as an argument to read.
QDBusArgument asArgument(const QVariant& value)
{
    // One variant wrapper is peeled off here; a value without it is read directly.
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant().value<QDBusArgument>();
    return value.value<QDBusArgument>();
}

} // namespace

QString DBusMenuNode::label() const
{
    return properties.value(QStringLiteral("label")).toString();
}

bool DBusMenuNode::isEnabled() const
{
    // The second argument applies only when the property is absent.
    return properties.value(QStringLiteral("enabled"), true).toBool();
}

bool DBusMenuNode::isSeparator() const
{
    return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
}

QString DBusMenuNode::toggleType() const
{
    return properties.value(QStringLiteral("toggle-type")).toString();
}

bool DBusMenuNode::isVisible() const
{
    return properties.value(QStringLiteral("visible"), true).toBool();
}

int DBusMenuNode::toggleState() const
{
    return properties.value(QStringLiteral("toggle-state"), -1).toInt();
}

QString DBusMenuNode::shortcut() const
{
    const QVariant value = properties.value(QStringLiteral("shortcut"));
    if (!value.isValid())
        return {};
    const QDBusArgument argument = asArgument(value);
    QStringList combinations;
    // The value is an array of key lists: [[Control, P], [Control, Shift, P]] becomes "Control+P
    // Control+Shift+P".
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList keys;
        argument >> keys;
        combinations << keys.join(QLatin1Char('+'));
    }
    argument.endArray();
    return combinations.join(QLatin1Char(' '));
}

DBusMenuNode DBusMenuNode::fromArgument(const QDBusArgument& argument)
{
    DBusMenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        // Each child arrives wrapped in a variant holding the same kind of structure, so the
        // recursion ends at items whose child array is empty.
        QDBusVariant child;
        argument >> child;
        node.children << fromArgument(child.variant().value<QDBusArgument>());
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

} // namespace tidewick::test
