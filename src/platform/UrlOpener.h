#pragma once

// Opens web addresses in the user's default browser. Views hold one by pointer so that tests can
// substitute a recorder and never launch a browser.

#include <QUrl>

namespace tidewick {

class UrlOpener
{
public:
    virtual ~UrlOpener();

    /// Hands `url` to the desktop's default handler; whether that worked is not reported.
    virtual void open(const QUrl& url);
};

} // namespace tidewick
