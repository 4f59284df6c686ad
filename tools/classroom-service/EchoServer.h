#pragma once

#include <QObject>

#include <atomic>

class QWebSocket;

namespace nvclass::service {

class ClientConnection;
class ReplyRules;
class RequestLog;
struct ServiceSettings;

// The echo WebSocket of the client's network test: every probe (97) comes
// back with its "location" and "timestamp" after the configured delay, so the
// client measures the delay it is meant to. Lives on the service's Qt thread.
class EchoServer : public QObject
{
    Q_OBJECT

public:
    EchoServer(
        const ServiceSettings& settings, const ReplyRules& rules, RequestLog& log, QObject* parent);

    void accept(QWebSocket* socket);
    // May be called from any thread.
    void setDelay(int delayMs) { m_delayMs = delayMs; }

private:
    void answer(ClientConnection* connection, const QJsonObject& probe);

    std::atomic<int> m_delayMs;
    const ServiceSettings& m_settings;
    const ReplyRules& m_rules;
    RequestLog& m_log;
};

} // namespace nvclass::service
