#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTcpServer>

#include <atomic>

// A small HTTP proxy on 127.0.0.1 for the tests: it tunnels CONNECT
// requests and forwards plain requests in absolute form ("GET
// http://host:port/path"), one request per connection. Every host name
// resolves to 127.0.0.1, so a test can give the service a name that only
// the proxy knows: the client reaches it through the proxy or not at all
// (Qt never proxies 127.0.0.1 or localhost). It may run on a thread of its
// own; requests() can be read from any thread.
class LoopbackProxy : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackProxy(QObject* parent = nullptr);

    Q_INVOKABLE bool listen();
    quint16 port() const { return m_port; }
    // "GET http://host:port/path" or "CONNECT host:port", in arrival order.
    QStringList requests() const;

private:
    void Accept();
    void ReadRequest(class QTcpSocket* client);
    void Forward(class QTcpSocket* client, const QByteArray& head, const QByteArray& rest);

    QTcpServer m_server;
    std::atomic<quint16> m_port { 0 };
    mutable QMutex m_mutex;
    QStringList m_requests;
};
