/*
 * Simulates website visitors and feeds their events to an event store as time moves on. advance()
 * drives it: it plans every visit that has begun by the given instant, and scheduleVisit() puts
 * all events of a visit, including later ones, on a heap from which advance() takes those that are
 * due. Each site has its own random engine, so a seed repeats the same traffic whether time moves
 * in one step or many. Adding, removing or reordering a draw changes everything that follows for
 * that site.
 */
#include "sim/TrafficGenerator.h"

#include "sim/SimIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace tidewick::sim {

namespace {

using Random = std::mt19937_64;

// Walks the table, taking each weight off the roll until the roll falls inside an entry. In
// kSystems a roll of 35 passes "Mac OS X" (28), leaves 7 and lands in "Windows" (30). The weights
// must add up to more than zero.
template <typename T, std::size_t N>
const T& pickWeighted(Random& random, const std::array<std::pair<T, int>, N>& table)
{
    int total = 0;
    for (const auto& entry : table)
        total += entry.second;
    int roll = std::uniform_int_distribution<int>(0, total - 1)(random);
    for (const auto& entry : table) {
        if (roll < entry.second)
            return entry.first;
        roll -= entry.second;
    }
    // With weights that are not negative, the roll is below the total and the loop returns first;
    // this line gives the function a result on every path.
    return table.back().first;
}

template <typename T>
const T& pick(Random& random, const std::vector<T>& items)
{
    // The list must not be empty, as size() - 1 would wrap round to a huge index. The result
    // refers into the list and must not outlive it.
    return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
}

// A point `fraction` of the way through `span`.
std::chrono::microseconds partOf(std::chrono::microseconds span, double fraction)
{
    return std::chrono::microseconds(static_cast<std::int64_t>(static_cast<double>(span.count()) * fraction));
}

// Draws even for a probability of 0, so such a call still moves the engine on.
bool chance(Random& random, double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(random) < probability;
}

// Both ends are included: between(random, 0, 99) has 100 outcomes.
int between(Random& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::chrono::microseconds seconds(Random& random, double low, double high)
{
    const double value = std::uniform_real_distribution<double>(low, high)(random);
    return std::chrono::microseconds(static_cast<std::int64_t>(value * 1'000'000.0));
}

// The weights are relative and need not add up to 100; these come to 98, so "US" has 30 chances in
// 98.
const std::array<std::pair<const char*, int>, 16> kCountries {{
    {"US", 30},
    {"DE", 10},
    {"GB", 9},
    {"FR", 6},
    {"IN", 7},
    {"BR", 5},
    {"CA", 5},
    {"NL", 4},
    {"JP", 4},
    {"AU", 3},
    {"ES", 3},
    {"SE", 2},
    {"PL", 3},
    {"MX", 3},
    {"KR", 2},
    {"ZA", 2},
}};

const std::array<std::pair<const char*, int>, 5> kSystems {{
    {"Mac OS X", 28},
    {"Windows", 30},
    {"iOS", 20},
    {"Android", 17},
    {"Linux", 5},
}};

const std::array<std::pair<const char*, int>, 6> kReferrers {{
    {"$direct", 40},
    {"https://www.google.com/", 30},
    {"https://news.ycombinator.com/", 6},
    {"https://www.bing.com/", 5},
    {"https://t.co/", 9},
    {"https://www.linkedin.com/", 10},
}};

const std::vector<std::string> kBlogPosts {
    "launch-week", "how-we-ship", "pricing-update", "year-in-review", "scaling-postgres", "design-notes"};
const std::vector<std::string> kDocs {"getting-started", "api", "install", "faq", "webhooks"};
const std::vector<std::string> kAppPages {"dashboard", "reports", "settings", "team", "billing"};
const std::vector<std::string> kFeatures {"export_csv", "dark_mode", "share_link", "filters", "alerts"};
const std::vector<std::string> kClickTexts {
    "Learn more", "Get started", "Read the docs", "See pricing", "Menu", "Next", "Add to cart", "Sign in"};

// The traits chosen once for a visit. Every event of the visit copies them, which keeps its
// person, session and device consistent.
struct Visitor
{
    bool bot = false;
    std::string os;
    std::string deviceType;
    std::string browser;
    std::string country;
    std::string host;
    std::string distinctId;
    std::optional<std::string> personId;
    std::string sessionId;
    std::string referrer;
    /// Humans mostly carry no bot flag at all; some carry an explicit false.
    std::optional<bool> botFlag;
};

std::string deviceFor(Random& random, const std::string& os)
{
    if (os == "iOS")
        return chance(random, 0.8) ? "Mobile" : "Tablet";
    if (os == "Android")
        return chance(random, 0.85) ? "Mobile" : "Tablet";
    return "Desktop";
}

std::string browserFor(Random& random, const std::string& os)
{
    if (os == "iOS")
        return chance(random, 0.85) ? "Mobile Safari" : "Chrome iOS";
    if (os == "Android")
        return chance(random, 0.9) ? "Chrome" : "Samsung Internet";
    // The second chance applies only to what the first one leaves: 55% Chrome, then 0.45 * 0.7 =
    // 31.5% Safari and 13.5% Firefox.
    if (os == "Mac OS X")
        return chance(random, 0.55) ? "Chrome" : (chance(random, 0.7) ? "Safari" : "Firefox");
    if (os == "Windows")
        return chance(random, 0.65) ? "Chrome" : (chance(random, 0.6) ? "Microsoft Edge" : "Firefox");
    return chance(random, 0.6) ? "Firefox" : "Chrome";
}

std::string entryPage(Random& random)
{
    // The limits are cumulative, so the shares are the differences: 45% home, 10% pricing, 20%
    // blog, 10% docs and the remaining 15% products.
    const int roll = between(random, 0, 99);
    if (roll < 45)
        return "/";
    if (roll < 55)
        return "/pricing";
    if (roll < 75)
        return "/blog/" + pick(random, kBlogPosts);
    if (roll < 85)
        return "/docs/" + pick(random, kDocs);
    return "/products/" + std::to_string(between(random, 1, 40));
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Where a visitor goes from `path`; `converted` is set when the page's own event sends them onward
// (a pricing CTA leads to the signup, a started checkout to the checkout).
std::string nextPage(Random& random, const std::string& path, bool converted)
{
    // pick() returns a reference into the temporary list. That works because the string is copied
    // before the list is destroyed at the end of the statement; keeping the reference would leave
    // it dangling.
    if (path == "/pricing")
        return converted ? "/signup" : pick(random, std::vector<std::string> {"/", "/docs/faq", "/contact", "/signup"});
    // Leads into the app whether or not the signup or login event was emitted, so converted is not
    // consulted.
    if (path == "/signup" || path == "/login")
        return "/app/" + pick(random, kAppPages);
    // App pages lead only to other app pages, so a visitor who gets here stays until the visit
    // ends.
    if (startsWith(path, "/app"))
        return "/app/" + pick(random, kAppPages);
    if (startsWith(path, "/products/"))
        return converted ? "/checkout"
                         : (chance(random, 0.6) ? "/products/" + std::to_string(between(random, 1, 40)) : "/");
    if (path == "/checkout")
        return converted ? "/checkout/complete" : "/";
    // The inner post is drawn while the list is built, so that draw is spent even when another
    // entry wins.
    if (startsWith(path, "/blog/"))
        return pick(random, std::vector<std::string> {"/blog", "/pricing", "/", "/blog/" + pick(random, kBlogPosts)});
    if (path == "/blog")
        return "/blog/" + pick(random, kBlogPosts);
    if (startsWith(path, "/docs/"))
        return chance(random, 0.7) ? "/docs/" + pick(random, kDocs) : "/pricing";
    // Reached from the home page and from pages without a rule of their own, such as "/about",
    // "/contact" and "/checkout/complete". The shares are 25, 20, 15, 12, 14 and 14 percent.
    const int roll = between(random, 0, 99);
    if (roll < 25)
        return "/pricing";
    if (roll < 45)
        return "/products/" + std::to_string(between(random, 1, 40));
    if (roll < 60)
        return "/blog";
    if (roll < 72)
        return "/docs/getting-started";
    if (roll < 86)
        return "/login";
    return "/about";
}

} // namespace

TrafficGenerator::TrafficGenerator(std::uint64_t seed, std::vector<Site> sites, TimePoint start)
    : m_position(start)
{
    // seed_seq works on 32-bit words, so the seed is passed in two halves; with the lower half
    // alone, seeds differing only in the upper bits would give equal traffic.
    std::seed_seq sequence {static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32)};
    Random seeds(sequence);
    for (auto& site : sites) {
        // scheduleVisit() picks a host from this list, and pick() cannot take an empty one.
        if (site.hosts.empty())
            site.hosts = {"www.example.com"};
        // Engines are seeded in list order, so appending a site leaves the traffic of those before
        // it unchanged, while inserting one shifts the seeds of those after it.
        SiteState state {std::move(site), Random(seeds()), start, 0};
        m_sites.push_back(std::move(state));
    }
    // Replaces the start instant stored above as a placeholder, so the first visitor comes one
    // random gap after the start.
    for (auto& state : m_sites)
        state.nextArrival = nextArrivalAfter(state, start);
}

TimePoint TrafficGenerator::nextArrivalAfter(SiteState& state, TimePoint from)
{
    // Exponential gaps make arrivals independent of each other: 6 visitors a minute is 0.1 a
    // second, a mean gap of 10 seconds. The lower bound keeps the rate above zero, as the
    // distribution requires, and the cap below limits a gap to one day, so even a site set to 0
    // gets a visitor now and then.
    const double perSecond = std::max(state.site.visitorsPerMinute, 0.001) / 60.0;
    const double gap = std::exponential_distribution<double>(perSecond)(state.random);
    return from + std::chrono::microseconds(static_cast<std::int64_t>(std::min(gap, 86'400.0) * 1'000'000.0));
}

std::size_t TrafficGenerator::advance(EventStore& store, TimePoint now)
{
    // A clock that stands still or goes back produces nothing and leaves the position alone, so
    // events already delivered are not repeated.
    if (now <= m_position)
        return 0;
    // Visits are planned before the heap is emptied, because a new visit's first page view carries
    // the arrival instant and may be due in this same step.
    for (std::size_t i = 0; i < m_sites.size(); ++i) {
        while (m_sites[i].nextArrival <= now) {
            const TimePoint arrival = m_sites[i].nextArrival;
            scheduleVisit(i, arrival);
            // The gap counts from the arrival and not from now; otherwise the size of the caller's
            // steps would change the traffic.
            m_sites[i].nextArrival = nextArrivalAfter(m_sites[i], arrival);
        }
    }

    // The standard heap keeps its greatest element in front, so comparing by "later" puts the
    // earliest event there. Site and sequence settle equal timestamps, which makes the delivery
    // order repeatable. schedule() has to use the same ordering, or the heap breaks.
    const auto later = [](const Pending& a, const Pending& b) {
        return std::tie(a.event.timestamp, a.site, a.sequence) > std::tie(b.event.timestamp, b.site, b.sequence);
    };
    std::vector<SimEvent> due;
    while (!m_pending.empty() && m_pending.front().event.timestamp <= now) {
        // pop_heap moves the earliest entry to the back, and only there may its event be moved
        // out, since the heap compares the timestamps of the entries it still holds.
        std::pop_heap(m_pending.begin(), m_pending.end(), later);
        due.push_back(std::move(m_pending.back().event));
        m_pending.pop_back();
    }
    m_position = now;
    // Read before the move below, after which the size of due can no longer be relied on.
    const std::size_t count = due.size();
    store.add(std::move(due));
    return count;
}

void TrafficGenerator::schedule(std::size_t siteIndex, SimEvent event)
{
    const auto later = [](const Pending& a, const Pending& b) {
        return std::tie(a.event.timestamp, a.site, a.sequence) > std::tie(b.event.timestamp, b.site, b.sequence);
    };
    // The sequence number grows with each event of the site, so events with equal timestamps come
    // out in the order they were scheduled.
    m_pending.push_back(Pending {std::move(event), siteIndex, m_sites[siteIndex].sequence++});
    std::push_heap(m_pending.begin(), m_pending.end(), later);
}

void TrafficGenerator::scheduleVisit(std::size_t siteIndex, TimePoint arrival)
{
    // The references stay valid throughout the visit, because scheduling grows m_pending and not
    // m_sites.
    SiteState& state = m_sites[siteIndex];
    Random& random = state.random;

    Visitor visitor;
    visitor.bot = chance(random, state.site.botShare);
    visitor.os = visitor.bot ? "Linux" : pickWeighted(random, kSystems);
    visitor.deviceType = visitor.bot ? "Desktop" : deviceFor(random, visitor.os);
    visitor.browser = visitor.bot ? "Chrome Headless" : browserFor(random, visitor.os);
    visitor.country = visitor.bot ? (chance(random, 0.7) ? "US" : "IE") : pickWeighted(random, kCountries);
    visitor.host = pick(random, state.site.hosts);
    // This id and the session id both carry the arrival's milliseconds in front but differ in
    // their random part.
    visitor.distinctId = SimIds::uuidV7(arrival, random);
    // Bots get a person without a draw; about one human in ten has none and yields personless
    // events.
    if (visitor.bot || chance(random, 0.9))
        visitor.personId = SimIds::uuidV4(random);
    visitor.sessionId = SimIds::uuidV7(arrival, random);
    visitor.referrer = visitor.bot ? "$direct" : pickWeighted(random, kReferrers);
    if (visitor.bot)
        visitor.botFlag = true;
    else if (chance(random, 0.3))
        visitor.botFlag = false;

    // Completes an event from the visitor's traits and schedules it. Its UUID comes from the
    // site's engine, so each call also advances the random stream, and calls cannot be swapped
    // without changing what a seed produces.
    const auto emit = [&](const std::string& name, TimePoint at, const std::string& path, nlohmann::json extra) {
        SimEvent event;
        event.projectId = state.site.projectId;
        event.uuid = SimIds::uuidV7(at, random);
        event.event = name;
        event.timestamp = at;
        event.distinctId = visitor.distinctId;
        event.personId = visitor.personId;
        nlohmann::json properties = {
            {"$pathname", path},
            {"$current_url", "https://" + visitor.host + path},
            {"$host", visitor.host},
            {"$geoip_country_code", visitor.country},
            {"$os", visitor.os},
            {"$device_type", visitor.deviceType},
            {"$browser", visitor.browser},
            {"$session_id", visitor.sessionId},
            {"$referrer", visitor.referrer},
            {"$lib", "web"},
        };
        if (visitor.botFlag)
            properties["$virt_is_bot"] = *visitor.botFlag;
        // Keys in extra win over the common ones. update() accepts only an object, which is why
        // calls with nothing to add pass an empty object and not null.
        properties.update(extra);
        event.properties = std::move(properties);
        schedule(siteIndex, std::move(event));
    };

    if (visitor.bot) {
        // Crawlers walk quickly through many pages and never click.
        TimePoint t = arrival;
        std::string path = "/";
        const int pages = between(random, 3, 12);
        for (int i = 0; i < pages; ++i) {
            emit("$pageview", t, path, nlohmann::json::object());
            // Crawlers emit no conversion events, so their path is drawn as not converted.
            path = nextPage(random, path, false);
            t += seconds(random, 0.4, 2.5);
        }
        return;
    }

    TimePoint t = arrival;
    std::string path = entryPage(random);
    // Each further page has a 65% chance, up to ten: 35% of visits see one page and about 23% see
    // two.
    int pages = 1;
    while (pages < 10 && chance(random, 0.65))
        ++pages;
    for (int page = 0; page < pages; ++page) {
        emit("$pageview", t, path, nlohmann::json::object());
        // Docs pages hold a reader for 20 to 150 seconds and others for 8 to 75.
        const auto dwell
            = seconds(random, startsWith(path, "/docs") ? 20.0 : 8.0, startsWith(path, "/docs") ? 150.0 : 75.0);

        // The measurement comes at most 5 seconds after the page view, and the shortest dwell is
        // 8, so it falls before the page leave.
        if (chance(random, 0.6)) {
            // Every draw is its own statement: the order in which arguments are evaluated is up to the
            // compiler, and the seed must give the same visitors everywhere.
            const TimePoint at = t + seconds(random, 1.5, 5.0);
            const double lcp = std::round(std::uniform_real_distribution<double>(700, 4200)(random));
            // Keeps three decimals: 0.12345 becomes 123 after scaling and rounding, then 0.123.
            const double cls = std::round(std::uniform_real_distribution<double>(0, 0.3)(random) * 1000) / 1000;
            const int inp = between(random, 40, 600);
            emit("$web_vitals", at, path,
                {{"$web_vitals_LCP_value", lcp}, {"$web_vitals_CLS_value", cls}, {"$web_vitals_INP_value", inp}});
        }
        const int clicks = between(random, 0, 3);
        for (int i = 0; i < clicks; ++i) {
            // Clicks are drawn in no particular time order; the heap sorts them.
            const TimePoint at = t + partOf(dwell, std::uniform_real_distribution<double>(0.1, 0.95)(random));
            emit("$autocapture", at, path, {{"$event_type", "click"}, {"$el_text", pick(random, kClickTexts)}});
        }
        if (chance(random, 0.04)) {
            const TimePoint at = t + partOf(dwell, std::uniform_real_distribution<double>(0.2, 0.9)(random));
            emit("$rageclick", at, path, {{"$el_text", pick(random, kClickTexts)}});
        }

        bool converted = false;
        // Conversion events come at 80% of the dwell, so they precede the page leave, though a
        // click may still follow them.
        const TimePoint late = t + partOf(dwell, 0.8);
        // At most one of these events is emitted for a page, and a chance is drawn only when its
        // path matches. converted is set just for pricing, product and checkout pages, the ones
        // where nextPage() reads it.
        if (path == "/pricing" && chance(random, 0.35)) {
            converted = true;
            emit("cta_clicked", late, path, {{"cta", "Start free trial"}});
        } else if (path == "/signup" && chance(random, 0.45)) {
            emit("signup_completed", late, path, {{"plan", chance(random, 0.8) ? "free" : "pro"}});
        } else if (path == "/login" && chance(random, 0.7)) {
            emit("user_login", late, path, {{"method", chance(random, 0.6) ? "password" : "google"}});
        } else if (startsWith(path, "/app/") && chance(random, 0.6)) {
            emit("feature_used", late, path, {{"feature", pick(random, kFeatures)}});
        } else if (startsWith(path, "/products/") && chance(random, 0.2)) {
            converted = true;
            emit("checkout_started", late, path, {{"items", between(random, 1, 4)}});
        } else if (path == "/checkout" && chance(random, 0.5)) {
            converted = true;
            // Drawn in whole cents and then divided: 1999 becomes 19.99, within a range of 9.00 to
            // 250.00.
            emit("purchase_completed", late, path,
                {{"amount", between(random, 900, 25000) / 100.0}, {"currency", "USD"}});
        }

        const TimePoint leave = t + dwell;
        // Closing the tab on the last page sometimes loses the page leave.
        if (page + 1 < pages || chance(random, 0.7))
            emit("$pageleave", leave, path, nlohmann::json::object());
        // Runs after the last page too. The path is then unused, but its draws still shape the
        // site's later visitors.
        path = nextPage(random, path, converted);
        t = leave + seconds(random, 0.05, 0.8);
    }
}

} // namespace tidewick::sim
