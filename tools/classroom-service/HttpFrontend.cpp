/*
 * Runs the HTTP or HTTPS server on its own thread and puts logging and forced faults in front of
 * the ordinary routes. Those routes pass through handle(), which logs the request, takes a fault
 * for its path and runs either the fault or the route's handler; control routes go straight to
 * their handler. The order of use is to add the routes, then bind(), listen() and stop(), which
 * the destructor also calls. Waits inside a fault go through pause(), so that stop() can end them
 * early.
 */
#include "HttpFrontend.h"

#include "HttpWorkerPool.h"
#include "Redaction.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>
#include <memory>

namespace nvclass::service {

// One line per request is for debugging only (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcHttp, "nvclass.service.http", QtInfoMsg)

HttpFrontend::HttpFrontend(const ServiceSettings& settings, RequestLog& log, HttpFaults& faults)
    : m_settings(settings)
    , m_log(log)
    , m_faults(faults)
{
    if (settings.usesTls()) {
        m_server = std::make_unique<httplib::SSLServer>(
            settings.certificatePath.toLocal8Bit().constData(),
            settings.privateKeyPath.toLocal8Bit().constData());
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // The server calls this factory when it starts listening and owns the pool it gets. The pool
    // is given m_stopAccepting, the flag that stop() raises.
    m_server->new_task_queue = [this] {
        return new HttpWorkerPool(size_t(qMax(1, m_settings.maxHttpConnections)), m_stopAccepting);
    };
    m_server->set_payload_max_length(size_t(settings.maxHttpBodyBytes));
    // The two arguments are seconds and microseconds: 2500 ms becomes 2 and 500000.
    m_server->set_read_timeout(
        settings.httpReadTimeoutMs / 1000, (settings.httpReadTimeoutMs % 1000) * 1000);
    // A short keep-alive also lets the service stop quickly while clients
    // keep their connections open.
    m_server->set_keep_alive_timeout(settings.httpKeepAliveTimeoutSec);
    m_server->set_keep_alive_max_count(size_t(qMax(1, settings.httpKeepAliveMaxCount)));
}

HttpFrontend::~HttpFrontend()
{
    stop();
}

void HttpFrontend::get(const std::string& pattern, Handler handler)
{
    m_server->Get(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, handler);
    });
}

void HttpFrontend::post(const std::string& pattern, Handler handler)
{
    m_server->Post(pattern, [this, handler](const httplib::Request& req, httplib::Response& res) {
        handle(req, res, handler);
    });
}

// Registered without handle(), so a fault set on ".../clear" or any other control path cannot lock
// the tests out, and reading the log does not add to it.
void HttpFrontend::controlGet(const std::string& pattern, Handler handler)
{
    m_server->Get(pattern, std::move(handler));
}

void HttpFrontend::controlPost(const std::string& pattern, Handler handler)
{
    m_server->Post(pattern, std::move(handler));
}

// Call this once, after all routes are added: httplib tries patterns in the order of registration,
// so a route added behind the catch-alls below would not be reached.
bool HttpFrontend::bind(QString* error)
{
    if (!m_server->is_valid()) {
        *error = QStringLiteral("the HTTP server cannot use the certificate or key");
        return false;
    }
    // Unknown paths still pass through the log and the faults, so tests can
    // shape the answer of any address.
    const Handler notFound = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content(
            R"({"returncode":"NOT_FOUND","message":"no such resource"})", "application/json");
    };
    get(".*", notFound);
    post(".*", notFound);

    const std::string host = m_settings.host.toStdString();
    if (m_settings.httpPort == 0) {
        // Port 0 lets the system choose a free port. A failed bind gives a negative number, which
        // is turned into 0, the value tested below for failure.
        const int port = m_server->bind_to_any_port(host);
        m_port = port > 0 ? quint16(port) : 0;
    } else if (m_server->bind_to_port(host, m_settings.httpPort)) {
        m_port = m_settings.httpPort;
    }
    if (m_port == 0) {
        *error = QStringLiteral("cannot listen for HTTP on %1:%2")
                     .arg(m_settings.host)
                     .arg(m_settings.httpPort);
        return false;
    }
    return true;
}

// Needs a successful bind() first, because the wait below ends only when the server runs.
void HttpFrontend::listen()
{
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // A stop() that comes before the server runs would be lost and the
    // listening thread would never end: wait until it accepts.
    while (!m_server->is_running())
        std::this_thread::yield();
}

void HttpFrontend::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_stopMutex);
        // Set under the mutex so that a pause() between testing the flag and falling asleep cannot
        // miss the signal. Waiting handlers are woken before the join below, which would otherwise
        // have to sit out their waits.
        m_stopping = true;
    }
    m_stopSignal.notify_all();
    // An accept waiting for a free worker would keep the server running.
    m_stopAccepting = true;
    // Not joinable when listen() was never called or an earlier stop() has already joined, so the
    // destructor can call this again.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

// True after the full time, false as soon as the service stops, also when it was stopping before
// the call. The predicate keeps a spurious wake-up from ending the wait.
bool HttpFrontend::pause(int ms)
{
    std::unique_lock<std::mutex> lock(m_stopMutex);
    return !m_stopSignal.wait_for(
        lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// Index 0 is the whole matched path and 1 the first group of the route's pattern; a group that
// took no part gives an empty string.
QString HttpFrontend::capture(const httplib::Request& request, int index)
{
    return QString::fromStdString(request.matches[index].str());
}

// A missing parameter and an empty one both give an empty string.
QString HttpFrontend::param(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_param_value(name));
}

void HttpFrontend::handle(
    const httplib::Request& request, httplib::Response& response, const Handler& handler)
{
    // Logged before the fault is looked up, so requests that get a forced answer, or none, still
    // show in the log.
    logRequest(request);
    // take() counts the fault down, so it may be called only once per request.
    if (const auto fault = m_faults.take(QString::fromStdString(request.path))) {
        applyFault(*fault, request, response, handler);
        return;
    }
    handler(request, response);
}

void HttpFrontend::logRequest(const httplib::Request& request)
{
    LoggedRequest entry;
    entry.channel = QStringLiteral("http");
    entry.method = QString::fromStdString(request.method);
    entry.path = QString::fromStdString(request.path);
    // request.path comes without the query, so it is cut from the raw target and stays
    // percent-encoded: "/a?x=1&y=2" gives "x=1&y=2".
    const std::string::size_type queryStart = request.target.find('?');
    if (queryStart != std::string::npos)
        entry.query = QString::fromStdString(request.target.substr(queryStart + 1));
    entry.contentType = QString::fromStdString(request.get_header_value("Content-Type"));
    entry.body = QByteArray::fromStdString(request.body);
    // httplib puts the fields and files of a multipart form here instead of in the body.
    for (const auto& [name, part] : request.files) {
        entry.parts.append({ QString::fromStdString(name), QString::fromStdString(part.filename),
            QString::fromStdString(part.content_type), QByteArray::fromStdString(part.content) });
    }
    // The debug line shows the redacted target, while the entry keeps the query as it was sent.
    qCDebug(lcHttp).noquote() << entry.method
                              << Redaction::target(QString::fromStdString(request.target));
    m_log.append(entry);
}

void HttpFrontend::applyFault(const HttpFault& fault, const httplib::Request& request,
    httplib::Response& response, const Handler& handler)
{
    qCInfo(lcHttp).noquote() << "forced fault" << int(fault.kind) << "for"
                             << Redaction::path(QString::fromStdString(request.path));
    switch (fault.kind) {
    case HttpFault::Kind::Status:
        response.status = fault.status;
        response.set_content(
            R"({"returncode":"FORCED_ERROR","message":"forced by a test"})", "application/json");
        return;
    case HttpFault::Kind::Redirect:
        response.status = fault.status;
        response.set_header("Location", fault.location.toStdString());
        return;
    case HttpFault::Kind::Trickle:
        trickle(fault, request, response, handler);
        return;
    case HttpFault::Kind::Silence:
        // No status line, no header: the client sees nothing until it gives up.
        pause(m_settings.silenceLimitMs);
        return;
    case HttpFault::Kind::Malformed:
        response.status = 200;
        // Content-Length fits the shortened text, so the transfer itself succeeds and only the
        // JSON parser fails.
        response.set_content(R"({"returncode":"SUCCESS","data":{"user)", "application/json");
        return;
    case HttpFault::Kind::Delay:
        // When the service stops during the delay, the route's handler is not run at all.
        if (pause(fault.delayMs))
            handler(request, response);
        return;
    case HttpFault::Kind::Stream:
        stream(fault, response);
        return;
    }
}

// Zero bytes until the declared length is out, or until the client hangs
// up (a failed write) or the service stops (a refused pause).
void HttpFrontend::stream(const HttpFault& fault, httplib::Response& response)
{
    response.status = 200;
    // Shared because httplib calls the provider after this function has returned, and copies of
    // the closure can use the same buffer.
    const auto zeros = std::make_shared<std::string>(size_t(fault.chunkBytes), '\0');
    const auto send = [this, zeros, fault](size_t offset, size_t length, httplib::DataSink& sink) {
        // The first chunk goes out at once; the interval is waited for before each later one.
        if (offset > 0 && fault.intervalMs > 0 && !pause(fault.intervalMs))
            return false;
        // The limit matters for the last chunk: 40 bytes in chunks of 16 go out as 16, 16 and 8.
        return sink.write(zeros->data(), std::min(zeros->size(), length));
    };
    const char* type = "application/octet-stream";
    if (fault.streamBytes > 0) {
        response.set_content_provider(size_t(fault.streamBytes), type, send);
        return;
    }
    // Without a declared length the body is sent chunked. The huge length never limits a chunk,
    // and as sink.done() is not called, the body has no regular end.
    response.set_chunked_content_provider(type, [send](size_t offset, httplib::DataSink& sink) {
        return send(offset, std::numeric_limits<size_t>::max(), sink);
    });
}

// The route's own answer, released a few bytes at a time.
void HttpFrontend::trickle(const HttpFault& fault, const httplib::Request& request,
    httplib::Response& response, const Handler& handler)
{
    // The handler fills a separate response, so its complete body can be held back and handed out
    // in pieces.
    httplib::Response normal;
    handler(request, normal);
    response.status = normal.status;
    for (const auto& [name, value] : normal.headers) {
        // These two follow from set_content_provider() below; copying them as well could send them
        // twice.
        if (name != "Content-Type" && name != "Content-Length")
            response.set_header(name.c_str(), value);
    }
    const auto body = std::make_shared<std::string>(normal.body);
    const std::string type = normal.get_header_value("Content-Type");
    response.set_content_provider(body->size(), type.c_str(),
        [this, body, fault](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset > 0 && !pause(fault.intervalMs))
                return false;
            // Tested only between chunks, so whole chunks go out: with 16-byte chunks and a cut
            // after 20, a longer body stops at 32 bytes. The interval passes before the cut as
            // well.
            if (fault.cutAfterBytes > 0 && offset >= size_t(fault.cutAfterBytes))
                return false; // the head promised more: the client sees a cut-off body
            sink.write(body->data() + offset, std::min(size_t(fault.chunkBytes), length));
            return true;
        });
}

} // namespace nvclass::service
