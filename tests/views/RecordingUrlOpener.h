#pragma once

// A link opener for tests: it remembers the links it was asked to open instead of opening them.

#include "platform/UrlOpener.h"

#include <QList>
#include <QUrl>

namespace tidewick::test {

class RecordingUrlOpener : public UrlOpener
{
public:
    /// Records `url`.
    void open(const QUrl& url) override { opened << url; }

    QList<QUrl> opened;
};

} // namespace tidewick::test
