// Feeds bytes to the live-events answer decoder and maps every decoded row, checking that a cell's
// text reads back as the cell, that every event carries its island in both identities, and that what
// an event shows is one line of a bounded length stamped no later than now.

#include "client/HogQLResponse.h"
#include "platform/SafeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace tidewick;

namespace {

void check(bool condition, const char* what)
{
    // Aborting, rather than returning an error, is what makes both a fuzzer and a plain replay see
    // the broken invariant as a crash.
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void checkCellText(const HogQLCell& cell)
{
    const std::optional<QString> text = cell.stringValue();
    switch (cell.kind()) {
    case HogQLCell::Kind::string:
        // Holds in both directions: an empty string cell must give no text at all, and a non-empty
        // one must give some.
        check(text.has_value() == !cell.stringPayload().isEmpty(), "string text present unless empty");
        break;
    case HogQLCell::Kind::integer:
        check(text && text->toLongLong() == cell.integerPayload(), "integer text reads back");
        break;
    case HogQLCell::Kind::floating: {
        check(text.has_value(), "double has text");
        const double value = cell.floatingPayload();
        // NaN never equals itself, so cells that are not finite need only have text. Finite ones
        // must read back exactly, with no tolerance: 0.1 + 0.2 has to be written as
        // 0.30000000000000004, since 0.3 is a different double.
        if (std::isfinite(value)) {
            const QByteArray latin = text->toLatin1();
            check(std::strtod(latin.constData(), nullptr) == value, "double text reads back");
        }
        break;
    }
    case HogQLCell::Kind::boolean:
        check(text.has_value(), "flag has text");
        break;
    case HogQLCell::Kind::null:
        check(!text.has_value(), "null has no text");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto decoded = decodeHogQLResults(body);
    // Refusing the bytes is a normal outcome for fuzz input, provided the error carries a message.
    if (!decoded) {
        check(!decoded.error().isEmpty(), "a failure says why");
        return 0;
    }

    MonitoredApp app;
    app.id = QStringLiteral("app-fuzz0001");
    app.name = QStringLiteral("Fuzz");
    const QSet<QString> ignored {QStringLiteral("$autocapture")};
    // A fixed instant instead of the real clock, so that an input gives the same result on every
    // replay.
    const TimePoint now = TimePoint(std::chrono::seconds(1'700'000'000));
    for (const auto& row : decoded.value()) {
        // Cells are checked before the row is mapped, so rows that yield no event still have their
        // text tested.
        for (const auto& cell : row)
            checkCellText(cell);
        const std::optional<PostHogEvent> event = eventFromRow(row, app, QStringLiteral("1"), ignored, now);
        if (!event)
            continue;
        check(row.size() >= 4, "events need four cells");
        // The prefix "app-fuzz0001:" is 13 characters long, so a size above 13 means something
        // follows the colon.
        check(event->id.startsWith(QStringLiteral("app-fuzz0001:")) && event->id.size() > 13, "id has island and uuid");
        check(event->distinctId.startsWith(QStringLiteral("app-fuzz0001:")), "distinct id has island");
        check(!event->eventName.isEmpty() && !ignored.contains(event->eventName), "name present and not ignored");
        check(event->timestamp <= now, "no event lies in the future");
        check(event->eventName.size() <= 200 && !hasControlCharacters(event->eventName), "the name is one short line");
        // An absent text passes. The limit counts UTF-16 units, as QString::size() does, so a
        // character outside the basic plane takes two of the 2000.
        for (const std::optional<QString>& shown : {event->pathname, event->currentURL, event->os})
            check(!shown || (shown->size() <= 2'000 && !hasControlCharacters(*shown)), "shown texts are one line");
    }
    return 0;
}
