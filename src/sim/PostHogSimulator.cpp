/*
 * Answers HogQL queries and project listings over a local HTTP server. A worker thread enters at
 * handle(), which logs the request, takes a fault and either plays it or goes on through route()
 * to the query or project list code; write() then turns the SimResponse into the library's
 * response. m_mutex guards the projects, keys, faults, cache and request log, while m_holdMutex
 * guards the delays, so a held answer does not block other requests. stop() has to end the delays
 * before it joins the threads, and the destructor relies on that.
 */
#include "sim/PostHogSimulator.h"

#include "sim/HogQLSelect.h"
#include "sim/SimIds.h"
#include "sim/SimTimeZone.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

#include <signal.h>

namespace tidewick::sim {

namespace {

// The server library writes with plain send(): a client that hangs up while its answer is being
// written (a time-out during a slow answer) would raise SIGPIPE and end the whole process.
void ignoreBrokenPipes()
{
    using SignalAction = struct sigaction;
    // With the signal ignored, a write to a closed connection fails with an error that the library
    // can handle. The setting is process-wide and stop() does not undo it.
    SignalAction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        SignalAction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

TimePoint wallClock()
{
    // The system clock may tick finer than TimePoint's microseconds, so the conversion has to be
    // explicit. Rounding down keeps the result from lying after the real time.
    return std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
}

std::string lowerCase(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 can have as plain char.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(const std::string& text)
{
    // Text made of blanks alone gives an empty string. For " key " the first and last kept
    // positions are 1 and 3, so 3 - 1 + 1 = 3 characters are copied.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<std::int64_t> parseId(const std::string& text)
{
    std::int64_t value = 0;
    // The whole text has to be one number. "12" gives 12, while "12a" stops before the end and
    // gives nothing, as do "+5" and a number too large for 64 bits. "-5" is accepted, so callers
    // check the range themselves.
    const auto* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end)
        return std::nullopt;
    return value;
}

// The project segment of "/api/projects/<segment>/<rest>", and the rest after it.
std::optional<std::pair<std::string, std::string>> splitProjectPath(const std::string& path)
{
    static const std::string prefix = "/api/projects/";
    if (path.rfind(prefix, 0) != 0)
        return std::nullopt;
    // For "/api/projects/12/query/" the prefix is 14 characters long and the next slash is at 16,
    // which gives "12" and "/query/". A path with no second slash, such as "/api/projects/12", or
    // with an empty segment gives nothing.
    const auto end = path.find('/', prefix.size());
    if (end == std::string::npos || end == prefix.size())
        return std::nullopt;
    return std::make_pair(path.substr(prefix.size(), end - prefix.size()), path.substr(end));
}

// The project a path belongs to, for routing faults.
std::optional<std::int64_t> projectOfPath(const std::string& path)
{
    // A segment that is not a number gives no project, so such a request can meet only the shared
    // faults.
    const auto parts = splitProjectPath(path);
    return parts ? parseId(parts->first) : std::nullopt;
}

std::string cacheKeyOf(const std::string& identity)
{
    // This is 64-bit FNV-1a. Unsigned multiplication wraps, which the hash depends on, and equal
    // identities give equal keys across runs, which std::hash does not promise.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : identity) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    char text[32];
    // Zero padding keeps the key at a fixed length: 6 characters of prefix, 16 hex digits and the
    // terminator need 23 of the 32 bytes.
    std::snprintf(text, sizeof text, "cache_%016llx", static_cast<unsigned long long>(hash));
    return text;
}

void write(const SimResponse& answer, httplib::Response& response)
{
    response.status = answer.status;
    // A Content-Type among the answer's own headers wins over its contentType field. The library's
    // set_header() adds a line and does not replace one, so setting both would send the header
    // twice. Names are compared in lower case because HTTP header names ignore case.
    bool typed = false;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
        typed = typed || lowerCase(name) == "content-type";
    }
    response.body = answer.body;
    if (!typed && !answer.body.empty() && !answer.contentType.empty())
        response.set_header("Content-Type", answer.contentType);
}

// Promises a full body, sends the first bytes of one and gives up, so the connection closes in the
// middle of the answer.
void writeDropped(httplib::Response& response)
{
    // Static, because the library calls the content provider after this function has returned.
    static const std::string partial = R"({"columns":["uuid","event","timestamp"],"results":[["0190b3a4-7c1e)";
    response.status = 200;
    // The promised length is 4096 bytes more than what is sent, so the client sees the body end
    // early. Returning false tells the library to give up on the body.
    response.set_content_provider(
        partial.size() + 4096, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0)
                sink.write(partial.data(), partial.size());
            return false;
        });
}

nlohmann::json projectJson(const SimProject& project)
{
    // The identity fields come from the project, while the flags at the end are the same for every
    // project.
    return {
        {"id", project.id},
        {"uuid", project.uuid},
        {"organization", project.organization},
        {"api_token", project.apiToken},
        {"name", project.name},
        {"timezone", project.timezone},
        {"access_control", false},
        {"is_demo", false},
        {"ingested_event", true},
        {"completed_snippet_onboarding", true},
    };
}

} // namespace

PostHogSimulator::PostHogSimulator()
    : PostHogSimulator(Options {})
{ }

// The options are moved in first, so the clock and the limits must be read from m_options and not
// from the parameter. This depends on m_options being declared before m_clock and m_limiter.
PostHogSimulator::PostHogSimulator(Options options)
    : m_options(std::move(options))
    , m_clock(m_options.clock ? m_options.clock : Clock(wallClock))
    , m_limiter(m_options.rateLimits)
{
    // The fixed seed makes the generator repeat its sequence in each run, so the organization
    // given to projects without one stays stable.
    std::mt19937_64 random(0x5eed);
    m_organization = SimIds::uuidV4(random);
}

PostHogSimulator::~PostHogSimulator()
{
    // The handlers use this object's members, and destroying a joinable std::thread ends the
    // process, so the server must be down before any member goes.
    stop();
}

bool PostHogSimulator::start(int port)
{
    // A second start() keeps the running server and its port, whatever port is asked for now.
    if (m_server)
        return true;
    ignoreBrokenPipes();
    // Both files are needed for HTTPS; with just one of them set the server speaks plain HTTP.
    // baseUrl() makes the same test, and the two must agree.
    const bool tls = !m_options.tlsCertificateFile.empty() && !m_options.tlsKeyFile.empty();
    std::unique_ptr<httplib::Server> server = tls
        ? std::make_unique<httplib::SSLServer>(m_options.tlsCertificateFile.c_str(), m_options.tlsKeyFile.c_str())
        : std::make_unique<httplib::Server>();
    if (!server->is_valid())
        return false;
    const std::size_t threads = std::max<std::size_t>(1, m_options.threads);
    // The library takes ownership of the returned pool, hence the plain new. A pool of zero
    // threads would serve nobody, so the count is at least 1.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // One request per connection: an idle keep-alive connection would hold a worker and make stop()
    // wait for its time-out.
    server->set_keep_alive_max_count(1);
    // Also the wait for the first request on a fresh connection, which a stopping server sits out.
    server->set_keep_alive_timeout(2);
    // The library itself turns away a body above 16 MiB, before handle() sees the request.
    server->set_payload_max_length(16 * 1024 * 1024);
    const auto handler
        = [this](const httplib::Request& request, httplib::Response& response) { handle(request, response); };
    // The pattern matches any path, so unknown paths and wrong methods also reach handle(), where
    // they are recorded and can meet faults, and are not answered by the library.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Patch(".*", handler);
    server->Delete(".*", handler);
    server->Options(".*", handler);
    // An exception that escapes handle() becomes a server error answer here.
    server->set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        write(SimResponse::serverError(), response);
    });

    // bind_to_any_port() returns the port it found, while bind_to_port() returns only success or
    // failure. Both are brought to one form: the port, or a value not above 0 on failure.
    const int bound
        = port == 0 ? server->bind_to_any_port("127.0.0.1") : (server->bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0)
        return false;

    {
        // An earlier stop() leaves the flag set, and with it each new delay would end at once. It
        // is cleared before the listener thread exists.
        std::lock_guard lock(m_holdMutex);
        m_stopping = false;
    }
    m_port = bound;
    m_server = std::move(server);
    httplib::Server* raw = m_server.get();
    // Shared with the thread, because the thread goes on running after start() returns and a plain
    // local would be gone by then. It also keeps the wait below from spinning forever if the
    // accept loop ends before it is seen running.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_listener = std::thread([raw, ended] {
        raw->listen_after_bind();
        ended->store(true);
    });
    // stop() only reaches a server whose accept loop has begun.
    while (!m_server->is_running() && !ended->load())
        std::this_thread::yield();
    return m_server->is_running();
}

void PostHogSimulator::stop()
{
    if (!m_server)
        return;
    {
        std::lock_guard lock(m_holdMutex);
        // The flag changes under the mutex so that a worker between testing it and going to sleep
        // cannot miss the wake-up. It comes before the server's own stop, which would otherwise
        // have to sit out the remaining delays.
        m_stopping = true;
    }
    m_holdChanged.notify_all();
    m_server->stop();
    if (m_listener.joinable())
        m_listener.join();
    // The listener thread uses a raw pointer to the server, so the server may be destroyed only
    // after the join.
    m_server.reset();
}

bool PostHogSimulator::isRunning() const
{
    return m_server && m_server->is_running();
}

std::string PostHogSimulator::baseUrl() const
{
    const bool tls = !m_options.tlsCertificateFile.empty() && !m_options.tlsKeyFile.empty();
    return (tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port);
}

void PostHogSimulator::addProject(SimProject project)
{
    // Built only to check the zone, before anything is stored, so a throw leaves the projects as
    // they were.
    SimTimeZone zone(project.timezone); // throws for an unknown zone
    // Seeding from the id gives a project the same generated values in each run, whatever the
    // order of adding. The uuid is drawn first, so supplying a uuid changes which token is
    // generated.
    std::mt19937_64 random(static_cast<std::uint64_t>(project.id) * 0x9e3779b97f4a7c15ULL);
    if (project.uuid.empty())
        project.uuid = SimIds::uuidV4(random);
    if (project.apiToken.empty())
        project.apiToken = SimIds::token("phc_", 43, random);
    std::lock_guard lock(m_mutex);
    if (project.organization.empty())
        project.organization = m_organization;
    m_projects[project.id] = std::move(project);
}

std::vector<SimProject> PostHogSimulator::projects() const
{
    // The result is a copy, so callers can walk it without the lock. The map's order by id is what
    // keeps the pages of answerProjects() consistent.
    std::lock_guard lock(m_mutex);
    std::vector<SimProject> result;
    for (const auto& [id, project] : m_projects)
        result.push_back(project);
    return result;
}

void PostHogSimulator::addKey(PersonalApiKey key)
{
    std::lock_guard lock(m_mutex);
    // Removing the old entry first keeps key values unique, so authenticate() can stop at the
    // first match and new scopes take effect.
    std::erase_if(m_keys, [&key](const PersonalApiKey& known) { return known.value == key.value; });
    m_keys.push_back(std::move(key));
}

void PostHogSimulator::setRateLimits(RateLimits limits)
{
    m_limiter.setLimits(limits);
}

void PostHogSimulator::queueFault(SimFault fault, std::optional<std::int64_t> projectId)
{
    std::lock_guard lock(m_mutex);
    // An empty project id is a map key of its own and stands for the shared queue.
    m_faults[projectId].queued.push_back(std::move(fault));
}

void PostHogSimulator::setStickyFault(SimFault fault, std::optional<std::int64_t> projectId)
{
    std::lock_guard lock(m_mutex);
    m_faults[projectId].sticky = std::move(fault);
}

void PostHogSimulator::clearFaults()
{
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

bool PostHogSimulator::waitForDelayedAnswers(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_holdMutex);
    // Delays already running count too, since the condition is tested before the first sleep. The
    // result is false if the time-out passes with too few of them.
    return m_holdChanged.wait_for(lock, timeout, [&] { return m_holding >= count; });
}

void PostHogSimulator::releaseDelayedAnswers()
{
    {
        std::lock_guard lock(m_holdMutex);
        // A counter rather than a flag: it ends the delays that began under the old number and
        // leaves later ones alone, with nothing to reset.
        ++m_releaseGeneration;
    }
    m_holdChanged.notify_all();
}

std::vector<RecordedRequest> PostHogSimulator::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t PostHogSimulator::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requestCount;
}

void PostHogSimulator::forgetRequests()
{
    std::lock_guard lock(m_mutex);
    m_requests = {};
}

void PostHogSimulator::record(const httplib::Request& request)
{
    RecordedRequest entry;
    entry.method = request.method;
    entry.target = request.target;
    entry.path = request.path;
    entry.body = request.body;
    // The clock is called before m_mutex is taken, so an injected clock may use methods that lock
    // it. Two workers can therefore be logged in a different order from their receivedAt times.
    entry.receivedAt = m_clock();
    for (const auto& [name, value] : request.headers) {
        // The server library files the peer's address among the headers; no client sent those.
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        entry.headers.emplace_back(name, value);
    }
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(entry));
    ++m_requestCount;
}

std::optional<SimFault> PostHogSimulator::takeFault(std::optional<std::int64_t> projectId)
{
    std::lock_guard lock(m_mutex);
    // The search order is the project's queue, the shared queue, the project's sticky fault, then
    // the shared sticky one. Two passes are needed so that a shared queued fault still goes before
    // a project's sticky fault.
    std::vector<std::optional<std::int64_t>> scopes;
    if (projectId)
        scopes.push_back(projectId);
    scopes.push_back(std::nullopt);
    for (const auto& scope : scopes) {
        const auto it = m_faults.find(scope);
        if (it != m_faults.end() && !it->second.queued.empty()) {
            // A queued fault is used up by one request, while the sticky one below is copied and
            // stays.
            SimFault fault = std::move(it->second.queued.front());
            it->second.queued.pop_front();
            return fault;
        }
    }
    for (const auto& scope : scopes) {
        const auto it = m_faults.find(scope);
        if (it != m_faults.end() && it->second.sticky)
            return it->second.sticky;
    }
    return std::nullopt;
}

void PostHogSimulator::hold(std::chrono::milliseconds delay)
{
    // A zero delay returns before it is counted, so waitForDelayedAnswers() does not see it.
    if (delay <= std::chrono::milliseconds(0))
        return;
    std::unique_lock lock(m_holdMutex);
    // If the number is 4 here, a release makes it 5 and ends this wait; a delay that starts
    // afterwards notes 5 and waits for the next release.
    const std::uint64_t generation = m_releaseGeneration;
    ++m_holding;
    m_holdChanged.notify_all();
    // The mutex is released while waiting, so many delays can run side by side. The delay passes
    // in real time, even when the simulator has an injected clock.
    m_holdChanged.wait_for(lock, delay, [&] { return m_stopping || m_releaseGeneration != generation; });
    --m_holding;
    m_holdChanged.notify_all();
}

void PostHogSimulator::handle(const httplib::Request& request, httplib::Response& response)
{
    // Recording comes first, so requests that end in a fault or a refusal are in the log as well.
    record(request);
    const auto fault = takeFault(projectOfPath(request.path));
    // A fault with a response or a drop replaces normal handling, including the key check, and a
    // drop wins if both are set. A fault with a delay alone goes on to route(), which decides
    // where the wait belongs.
    if (fault && (fault->response || fault->dropConnection)) {
        hold(fault->delay);
        if (fault->dropConnection)
            writeDropped(response);
        else
            write(*fault->response, response);
        return;
    }
    write(route(request, fault ? fault->delay : std::chrono::milliseconds(0)), response);
}

SimResponse PostHogSimulator::route(const httplib::Request& request, std::chrono::milliseconds delay)
{
    const auto projectPath = splitProjectPath(request.path);
    if (projectPath && (projectPath->second == "/query/" || projectPath->second == "/query")) {
        if (request.method != "POST")
            return refuseMethod(request);
        return answerQuery(request, projectPath->first, delay);
    }
    // splitProjectPath() yields nothing for these two paths, as no project segment follows, so
    // they cannot be taken for a query.
    if (request.path == "/api/projects/" || request.path == "/api/projects") {
        if (request.method != "GET")
            return refuseMethod(request);
        hold(delay);
        return answerProjects(request);
    }
    hold(delay);
    return SimResponse::notFound();
}

SimResponse PostHogSimulator::refuseMethod(const httplib::Request& request) const
{
    // The service authenticates before it looks at the method.
    auto authenticated = authenticate(request);
    if (auto* refusal = std::get_if<SimResponse>(&authenticated))
        return *refusal;
    return SimResponse::methodNotAllowed(request.method);
}

std::variant<PersonalApiKey, SimResponse> PostHogSimulator::authenticate(const httplib::Request& request) const
{
    // A request without the header gives an empty string and fails the test for a space. For
    // "Bearer abc" the space is at 6; the scheme is compared without regard to case, the key
    // exactly.
    const std::string header = request.get_header_value("Authorization");
    const auto space = header.find(' ');
    if (space == std::string::npos || lowerCase(header.substr(0, space)) != "bearer")
        return SimResponse::notAuthenticated();
    const std::string value = trimmed(header.substr(space + 1));
    if (value.empty())
        return SimResponse::notAuthenticated();
    std::lock_guard lock(m_mutex);
    for (const auto& key : m_keys) {
        // The key is copied out under the lock, so the caller can go on using it while addKey()
        // changes the list.
        if (key.value == value)
            return key;
    }
    return SimResponse::invalidKey();
}

SimResponse PostHogSimulator::answerQuery(
    const httplib::Request& request, const std::string& projectText, std::chrono::milliseconds delay)
{
    // The order of the checks decides which error a client sees: key, scope, project, access,
    // throttle. Throttling comes last, so a request refused earlier uses up none of the project's
    // allowance. A malformed body is found later, in runQuery(), and does count.
    auto authenticated = authenticate(request);
    if (auto* refusal = std::get_if<SimResponse>(&authenticated))
        return *refusal;
    const PersonalApiKey& key = std::get<PersonalApiKey>(authenticated);
    if (!key.hasScope("query:read"))
        return SimResponse::missingScope("query:read");

    const auto id = parseId(projectText);
    SimProject project;
    {
        std::lock_guard lock(m_mutex);
        // An id that cannot be read is treated like an unknown one. The project is copied so that
        // the query runs without m_mutex and a concurrent addProject() cannot change it midway.
        const auto it = id ? m_projects.find(*id) : m_projects.end();
        if (it == m_projects.end())
            return SimResponse::notFound();
        project = it->second;
    }
    if (!key.canSee(project.id))
        return SimResponse::noProjectAccess();

    if (auto refused = m_limiter.admit(project.id, m_clock()))
        return *refused;
    // Gives the slot back on each way out, exceptions included. It is created only after admit()
    // has let the query in, because a refused query took no slot.
    struct Slot
    {
        RateLimiter& limiter;
        std::int64_t id;
        ~Slot() { limiter.finish(id); }
    } slot {m_limiter, project.id};

    // A slow answer is a slow query: it runs while holding its concurrency slot.
    hold(delay);
    return runQuery(request, project);
}

SimResponse PostHogSimulator::runQuery(const httplib::Request& request, const SimProject& project)
{
    const std::string contentType = trimmed(request.get_header_value("Content-Type"));
    // Parameters are cut off before comparing: in "application/json; charset=utf-8" the semicolon
    // is at 16, leaving "application/json". Without a semicolon the whole text is compared.
    if (lowerCase(contentType.substr(0, contentType.find(';'))) != "application/json")
        return SimResponse::unsupportedMediaType(contentType);

    nlohmann::json body;
    try {
        body = nlohmann::json::parse(request.body);
    } catch (const nlohmann::json::parse_error& error) {
        return SimResponse::serviceError(
            400, "validation_error", "parse_error", std::string("JSON parse error - ") + error.what());
    }
    if (!body.is_object())
        return SimResponse::validationError("Expected a JSON object.");
    if (!body.contains("query"))
        return SimResponse::validationError("This field is required.", "query");
    const nlohmann::json& query = body["query"];
    if (!query.is_object())
        return SimResponse::validationError("Expected a JSON object.", "query");
    // Reading an absent key from a const json object is undefined, so contains() has to come
    // before each lookup here.
    if (!query.contains("kind") || !query["kind"].is_string())
        return SimResponse::validationError("This field is required.", "kind");
    if (query["kind"] != "HogQLQuery")
        return SimResponse::validationError("Unsupported query kind: " + query["kind"].get<std::string>(), "kind");
    if (!query.contains("query") || !query["query"].is_string())
        return SimResponse::validationError("This field is required.", "query");
    // Absent values are treated like an explicit null, so both forms share a cache entry.
    const nlohmann::json values = query.contains("values") ? query["values"] : nlohmann::json(nullptr);
    if (!values.is_null() && !values.is_object())
        return SimResponse::validationError("Expected a JSON object.", "values");
    if (body.contains("name") && !body["name"].is_string() && !body["name"].is_null())
        return SimResponse::validationError("Not a valid string.", "name");

    bool forced = false;
    if (body.contains("refresh")) {
        static const char* const modes[] = {"async", "async_except_on_cache_miss", "blocking", "force_async",
            "force_blocking", "force_cache", "lazy_async"};
        const nlohmann::json& refresh = body["refresh"];
        const bool known = refresh.is_boolean()
            || (refresh.is_string()
                && std::find(std::begin(modes), std::end(modes), refresh.get<std::string>()) != std::end(modes));
        if (!known)
            return SimResponse::validationError("Invalid refresh mode.", "refresh");
        // Only true and "force_blocking" skip the cache lookup. The other known modes may get a
        // cached answer, and on a miss the query runs before the response is sent.
        forced = refresh == true || refresh == "force_blocking";
    }

    const std::string text = query["query"].get<std::string>();
    const auto parsed = HogQLSelect::parse(text);
    if (!parsed)
        return SimResponse::validationError(parsed.error());

    // One reading of the clock serves the cache age, the query and the timestamps, so they agree
    // within an answer.
    const TimePoint now = m_clock();
    // The query text counts exactly, so a different space makes a different key. The order of the
    // names in values does not matter, because the json type keeps them sorted. Project id and
    // text are separated by a line break.
    const std::string cacheKey
        = cacheKeyOf(std::to_string(project.id) + '\n' + text + '\n' + (values.is_null() ? "" : values.dump()));
    if (!forced) {
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.find(cacheKey);
        // With a lifetime of 60 seconds, an answer 59 seconds old is served and one exactly 60
        // seconds old is not. The flag is set on a copy, so the stored body keeps is_cached false.
        if (it != m_cache.end() && now - it->second.refreshedAt < m_options.cacheLifetime) {
            nlohmann::json cached = it->second.body;
            cached["is_cached"] = true;
            return SimResponse::json(200, cached);
        }
    }

    const SimTimeZone zone(project.timezone);
    // m_mutex is not held here, so a long query does not stop other requests. Two equal queries
    // may therefore both miss and both run, and the later store wins. Failed queries are not
    // cached.
    const auto answer = parsed.value().run(m_events, project.id, values, now, zone);
    if (!answer)
        return SimResponse::validationError(answer.error());

    const SimTimeZone utc("UTC");
    const nlohmann::json result = {
        {"cache_key", cacheKey},
        {"is_cached", false},
        {"last_refresh", utc.format(now)},
        {"next_allowed_client_refresh", utc.format(now + m_options.cacheLifetime)},
        {"timezone", project.timezone},
        {"columns", answer.value().columns},
        {"types", answer.value().types},
        {"results", answer.value().results},
        {"hasMore", answer.value().hasMore},
        {"limit", answer.value().limit},
        {"offset", 0},
        {"hogql", answer.value().hogql},
        {"clickhouse", answer.value().clickhouse},
        {"timings",
            nlohmann::json::array({{{"k", "./hogql_to_clickhouse"}, {"t", 0.0021}}, {{"k", "./execute"}, {"t", 0.0135}},
                {{"k", "."}, {"t", 0.0172}}})},
        {"error", nullptr},
    };
    {
        std::lock_guard lock(m_mutex);
        // Clearing expired entries at each store keeps the cache from growing without end. The
        // test is the exact opposite of the one in the lookup. Forced queries store here too, so
        // they renew the answer for others.
        std::erase_if(
            m_cache, [&](const auto& entry) { return now - entry.second.refreshedAt >= m_options.cacheLifetime; });
        m_cache[cacheKey] = CachedAnswer {result, now};
    }
    return SimResponse::json(200, result);
}

SimResponse PostHogSimulator::answerProjects(const httplib::Request& request)
{
    auto authenticated = authenticate(request);
    if (auto* refusal = std::get_if<SimResponse>(&authenticated))
        return *refusal;
    const PersonalApiKey& key = std::get<PersonalApiKey>(authenticated);
    if (!key.hasScope("project:read"))
        return SimResponse::missingScope("project:read");

    // Out-of-range or unreadable paging values fall back to the defaults, as the service's paginator does.
    const auto limitParam = parseId(request.get_param_value("limit"));
    const auto offsetParam = parseId(request.get_param_value("offset"));
    // A limit of 5000 becomes 1000, a limit of 0 becomes 100, and an offset of -3 becomes 0.
    const std::int64_t limit = limitParam && *limitParam > 0 ? std::min<std::int64_t>(*limitParam, 1000) : 100;
    const std::int64_t offset = offsetParam && *offsetParam > 0 ? *offsetParam : 0;

    // Filtering comes before paging, so the count and the offsets cover only what this key may
    // see.
    std::vector<SimProject> visible;
    for (const auto& project : projects()) {
        if (key.canSee(project.id))
            visible.push_back(project);
    }
    const auto count = static_cast<std::int64_t>(visible.size());
    nlohmann::json results = nlohmann::json::array();
    // With 5 visible projects, limit 2 and offset 4, the loop ends at min(5, 6) = 5 and gives one
    // project. An offset past the end gives an empty page.
    for (std::int64_t i = offset; i < std::min(count, offset + limit); ++i)
        results.push_back(projectJson(visible[static_cast<std::size_t>(i)]));

    // The links use the host the client itself named, so they still work when it reached the
    // server under another name.
    const std::string host = request.get_header_value("Host");
    const std::string base
        = (host.empty() ? baseUrl() : "http://" + host) + "/api/projects/?limit=" + std::to_string(limit);
    const nlohmann::json next
        = offset + limit < count ? nlohmann::json(base + "&offset=" + std::to_string(offset + limit)) : nullptr;
    nlohmann::json previous = nullptr;
    // With limit 2, offset 4 links back to offset 2, while offset 2 links to the first page, which
    // is written without an offset.
    if (offset > 0)
        previous = offset - limit > 0 ? base + "&offset=" + std::to_string(offset - limit) : base;

    return SimResponse::json(200, {{"count", count}, {"next", next}, {"previous", previous}, {"results", results}});
}

} // namespace tidewick::sim
