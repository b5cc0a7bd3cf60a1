#pragma once

// One visitor on the diorama: every active event of one distinct id folded into a record that knows its
// newest event, how many events it has, and a stable seed from which each per-visitor variation of the
// scene (walking rhythm, hoodie colour, blink, hat) is drawn.

#include "core/PostHogEvent.h"

#include <QColor>
#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace tidewick {

struct PlazaVisitor
{
    QString id;
    QString appId;
    QString appName;
    PostHogEvent latestEvent;
    std::int64_t eventCount = 0;
    std::uint64_t seed = 0;

    /// The visitors of `events` (newest first), in order of first appearance, at most `limit` of them.
    static QList<PlazaVisitor> buildVisitors(const QList<PostHogEvent>& events, int limit);

    /// The 64-bit FNV-1a hash of the UTF-8 bytes of `id`, the seed of the visitor with that id.
    static std::uint64_t seedFor(const QString& id);

    /// What the visitor's speech bubble says about its latest event.
    QString bubbleText() const;

    /// Whether the latest event's name, lower-cased, mentions a checkout, purchase, signup, creation,
    /// download or upgrade.
    bool isCelebratory() const;

    /// The visitor's hoodie colour, also the accent of its bubble and of its row under the stage.
    QColor hoodieColor() const;

    bool operator==(const PlazaVisitor&) const = default;
};

} // namespace tidewick

Q_DECLARE_METATYPE(tidewick::PlazaVisitor)
