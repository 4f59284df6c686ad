/*
 * Turns HTTP requests into changes of the service's shared state: the request log, the HTTP
 * faults, the reply rules, the echo delay and the hub's connections. Handlers that need a
 * well-formed body pass it through one check, which writes the refusal itself, then read their
 * fields and act through the service context. Work on the hub is handed over as a closure through
 * inHub(), while the other parts are called directly.
 */
#include "ControlApi.h"

#include "ClassroomHub.h"
#include "EchoServer.h"
#include "Envelope.h"
#include "HttpFaults.h"
#include "HttpReply.h"
#include "ReplyRules.h"
#include "RequestLog.h"
#include "ServiceContext.h"

namespace nvclass::service {

namespace {

// On failure the PARAM_ERROR answer is already written when this returns, so a caller that finds
// `valid` false just returns and leaves the response alone. `valid` must point to a bool, as it is
// read here.
QJsonObject requestBody(const httplib::Request& request, httplib::Response& response, bool* valid)
{
    const QJsonObject body = HttpReply::jsonBody(request.body, valid);
    if (!*valid)
        HttpReply::refusal(response, QStringLiteral("PARAM_ERROR"),
            QStringLiteral("the body must be a JSON object"));
    return body;
}

} // namespace

ControlApi::ControlApi(const ServiceContext& context)
    : m_context(context)
{ }

// Call this before HttpFrontend::bind(), whose catch-all patterns would otherwise match these
// paths first. The closures capture `this`, so the object has to outlive the server.
void ControlApi::registerRoutes(HttpFrontend& http)
{
    using Req = httplib::Request;
    using Res = httplib::Response;
    http.controlGet("/_control/log",
        [this](const Req&, Res& res) { HttpReply::success(res, m_context.log.toJson()); });
    http.controlPost("/_control/log/clear", [this](const Req&, Res& res) {
        m_context.log.clear();
        HttpReply::success(res);
    });
    http.controlPost(
        "/_control/http-fault", [this](const Req& req, Res& res) { setFault(req, res); });
    http.controlPost(
        "/_control/http-fault/clear", [this](const Req& req, Res& res) { clearFaults(req, res); });
    http.controlPost(
        "/_control/reply-rule", [this](const Req& req, Res& res) { setReplyRule(req, res); });
    http.controlPost("/_control/reply-rule/clear", [this](const Req&, Res& res) {
        m_context.replyRules.clear();
        HttpReply::success(res);
    });
    http.controlPost("/_control/echo-delay", [this](const Req& req, Res& res) {
        bool valid = false;
        const QJsonObject body = requestBody(req, res, &valid);
        if (!valid)
            return;
        // A missing or non-numeric delay reads as 0 and a negative one is raised to 0: with
        // {"delayMs": -50} the echo answers at once.
        m_context.echo.setDelay(qMax(0, body.value(QStringLiteral("delayMs")).toInt()));
        HttpReply::success(res);
    });
    http.controlPost("/_control/inject", [this](const Req& req, Res& res) { inject(req, res); });
    http.controlPost("/_control/close", [this](const Req& req, Res& res) { close(req, res); });
}

void ControlApi::setFault(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject body = requestBody(request, response, &valid);
    if (!valid)
        return;
    QString error;
    const auto fault = HttpFault::fromJson(body, &error);
    const QString path = body.value(QStringLiteral("path")).toString();
    // `error` is filled only when fromJson() returns nothing, so a body with both a bad fault and
    // a bad path is answered with the fault's error.
    if (!fault || !path.startsWith(QLatin1Char('/'))) {
        HttpReply::refusal(response, QStringLiteral("PARAM_ERROR"),
            fault ? QStringLiteral("the path must start with /") : error);
        return;
    }
    m_context.faults.set(path, *fault);
    HttpReply::success(response);
}

void ControlApi::clearFaults(const httplib::Request& request, httplib::Response& response)
{
    // The path is optional here, so the body does not go through requestBody(): without a path all
    // faults are cleared, with one only the fault of that path.
    const QString path = HttpReply::jsonBody(request.body).value(QStringLiteral("path")).toString();
    if (path.isEmpty())
        m_context.faults.clearAll();
    else
        m_context.faults.clear(path);
    HttpReply::success(response);
}

void ControlApi::setReplyRule(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject body = requestBody(request, response, &valid);
    if (!valid)
        return;
    const int type = body.value(QStringLiteral("type")).toInt();
    // "drop" wins over "delayMs": {"type": 97, "drop": true, "delayMs": 500} only sets the drop.
    // Without either, the rule is a delay of 0.
    if (body.value(QStringLiteral("drop")).toBool())
        m_context.replyRules.setDrop(type);
    else
        m_context.replyRules.setDelay(type, body.value(QStringLiteral("delayMs")).toInt());
    HttpReply::success(response);
}

// "message" is sent as it is when it is a string (so tests can send broken
// frames), as compact JSON when it is an object.
void ControlApi::inject(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject body = requestBody(request, response, &valid);
    if (!valid)
        return;
    const QJsonValue message = body.value(QStringLiteral("message"));
    // A value that is neither a string nor an object, or is absent, becomes an empty object and
    // goes out as {}.
    const QString text
        = message.isString() ? message.toString() : Envelope::text(message.toObject());
    const QString roomId = body.value(QStringLiteral("roomId")).toString();
    const QString userId = body.value(QStringLiteral("userId")).toString();
    // Equal emptiness means both ids are given or both are missing, and either case is refused.
    // Past this check exactly one is set, which is why the closure below tests roomId alone.
    if (roomId.isEmpty() == userId.isEmpty()) {
        HttpReply::refusal(response, QStringLiteral("PARAM_ERROR"),
            QStringLiteral("name either roomId or userId"));
        return;
    }
    m_context.inHub([roomId, userId, text](ClassroomHub& hub) {
        if (roomId.isEmpty())
            hub.injectToUser(userId, text);
        else
            hub.injectToRoom(roomId, text);
    });
    HttpReply::success(response);
}

void ControlApi::close(const httplib::Request& request, httplib::Response& response)
{
    bool valid = false;
    const QJsonObject body = requestBody(request, response, &valid);
    if (!valid)
        return;
    const QString userId = body.value(QStringLiteral("userId")).toString();
    const bool abrupt = body.value(QStringLiteral("abrupt")).toBool();
    // The closure reports nothing back, so the success answer does not tell whether the user had a
    // connection.
    m_context.inHub([userId, abrupt](ClassroomHub& hub) { hub.closeConnection(userId, abrupt); });
    HttpReply::success(response);
}

} // namespace nvclass::service
