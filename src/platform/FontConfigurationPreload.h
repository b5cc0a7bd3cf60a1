#pragma once

// The font database is the biggest single piece of start-up, and most of it is reading and parsing the
// platform's font configuration (dozens of XML files and the font caches). That needs no display and
// no application object, so it runs on a worker while Qt connects to the display; Qt then finds the
// configuration loaded and only lists the fonts. The configuration is the process's own either way: a
// second reader racing this one keeps whichever finishes first.

#include <thread>

namespace tidewick {

class FontConfigurationPreload
{
public:
    /// Starts reading the font configuration on a worker. Make it before the application object.
    FontConfigurationPreload();
    /// Waits for the worker, if it has not been waited for.
    ~FontConfigurationPreload();

    /// Waits for the worker. Call before the application object goes: Qt's font database destroys the
    /// configuration with it, which must not happen while the worker still makes it.
    void wait();
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

private:
    std::thread m_worker;
};

} // namespace tidewick
