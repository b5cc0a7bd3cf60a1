#pragma once

// Text from outside (service answers, the preference file, error bodies) made safe for where it goes:
// one line a terminal shows as it is, of a length a layout can carry, without the program's key.
// The log service applies it to every line, and the decoders to every text they keep.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tidewick {

/// What replaces the API key in any text.
inline constexpr char secretPlaceholder[] = "[API key]";

/// `text` as one harmless line: control characters (C0, DEL, C1), the Unicode line and paragraph
/// separators and the direction overrides are written as escapes (\n, \t, \x1b, \u2028, …), so no
/// line break, terminal escape sequence or reordering survives; cut to at most `maxChars` characters
/// with "…" as the last one when it was longer (no limit when `maxChars` is 0 or less). A cut never
/// splits an escape or a surrogate pair.
QString oneLine(QStringView text, qsizetype maxChars = 0);

/// Whether `text` holds anything oneLine() would escape.
bool hasControlCharacters(QStringView text);

/// `text` with every occurrence of `secret` replaced by the placeholder; unchanged when `secret` is
/// shorter than six characters (a key that short is no key, and would blank out ordinary words).
QString withoutSecret(QString text, QStringView secret);
QByteArray withoutSecret(QByteArray bytes, const QByteArray& secret);

} // namespace tidewick
