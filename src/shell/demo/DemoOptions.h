#pragma once

// The command line of tidewick-demo: by default the program runs against its own local stand-in with
// generated traffic; --service points it at any PostHog-compatible server instead. --screenshots walks
// the panel through its states and saves a picture of each; --stats prints cost figures for the
// benchmark script.

#include "core/PlazaTheme.h"
#include "core/Result.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

namespace tidewick {

struct DemoOptions
{
    /// A PostHog-compatible server to use instead of the stand-in.
    std::optional<QUrl> service;
    /// The personal API key for `service`.
    QString key;
    /// The project ids to watch on `service`, one island each.
    QStringList projects;
    /// Where to save the screenshots of the panel's states; empty: just run.
    QString screenshotsDir;
    /// The diorama's theme, written to the throw-away preferences as the settings window would.
    PlazaTheme theme = PlazaTheme::floatingIslands;
    /// Seed of the stand-in's traffic.
    std::uint64_t seed = 1;
    /// New visitors per minute on each island of the stand-in; none: the stand-in's own mix.
    std::optional<double> visitorsPerMinute;
    /// Seconds between two cost reports on standard output; 0: none.
    int statsIntervalSeconds = 0;
    /// Seconds after which the program quits by itself; 0: it runs until quit.
    int runForSeconds = 0;
    bool help = false;

    /// Reads the arguments after the program name; a failure carries the message to print.
    static Result<DemoOptions, QString> parse(const QStringList& arguments);

    /// The usage text for `program`.
    static QString usage(const QString& program);
};

} // namespace tidewick
