#pragma once

// What an overlay (tag, bubble, details card or caption) shows: its kind, up to three texts, two numbers,
// a width it is kept within and the pixel ratio it is drawn at (0 where only its size in points is asked
// for). The stage asks for every overlay's size and pixels every frame, so the key is compared as it is,
// never formatted into a string.

#include <QHash>
#include <QString>

#include <cstddef>

namespace tidewick {

struct OverlayKey
{
    char kind = 0;
    QString a;
    QString b;
    QString c;
    qint64 m = 0;
    qint64 n = 0;
    double width = 0;
    double scale = 0;

    bool operator==(const OverlayKey&) const = default;

    friend std::size_t qHash(const OverlayKey& key, std::size_t seed = 0)
    {
        return qHashMulti(seed, key.kind, key.a, key.b, key.c, key.m, key.n, key.width, key.scale);
    }

    /// For the standard library's hash maps.
    struct Hash
    {
        std::size_t operator()(const OverlayKey& key) const { return qHash(key); }
    };
};

} // namespace tidewick
