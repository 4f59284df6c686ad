#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QThread>

#include <limits>

class QTcpServer;
class QTcpSocket;

namespace nvclass::test {

// A web server on 127.0.0.1 that serves what a hostile peer would name:
// fixed bodies (crafted pictures) and endless-looking streams of zeros, each
// under a path of its own. It runs on a thread of its own, so what it sends
// costs the thread under test nothing, and it counts what it served.
class HostileWebServer
{
public:
    HostileWebServer();
    ~HostileWebServer();

    // Routes are set before start().
    void serve(const QString& path, const QByteArray& body,
        const QByteArray& contentType = "image/png");
    void serveZeros(const QString& path, qint64 bytes, const QByteArray& contentType = "image/png");
    // Zeros without a length and without an end, until the client hangs up
    // (an address serving /dev/zero).
    void serveEndless(const QString& path, const QByteArray& contentType = "image/png");
    // `body`, `chunkBytes` every `intervalMs`: a slow link that never falls
    // silent.
    void serveTrickle(const QString& path, const QByteArray& body, int chunkBytes, int intervalMs,
        const QByteArray& contentType = "image/png");
    // `body` under a declared length of `declaredBytes` (more than it has),
    // then the connection closes: a body cut short by a lying length.
    void serveCutShort(const QString& path, const QByteArray& body, qint64 declaredBytes,
        const QByteArray& contentType = "image/png");
    // False when it cannot listen.
    bool start();
    QString url(const QString& path) const;

    // Requests of `path` so far, and the body bytes written for them.
    int requests(const QString& path) const;
    qint64 bytesSent(const QString& path) const;

private:
    struct Route
    {
        QByteArray body; // or, when empty, `zeros` bytes of zeros
        qint64 zeros = 0;
        QByteArray contentType;
        int requests = 0;
        qint64 sent = 0;
        bool endless = false;
        qint64 declared = -1; // the length in the head, when it is a lie
        int chunkBytes = 0; // a trickle's chunk, sent every intervalMs
        int intervalMs = 0;

        qint64 length() const
        {
            if (endless)
                return std::numeric_limits<qint64>::max();
            return body.isEmpty() ? zeros : body.size();
        }
    };

    void Accept();
    void Answer(QTcpSocket* socket, QByteArray* request);
    void Feed(QTcpSocket* socket, const QString& path, qint64* offset);
    void Trickle(QTcpSocket* socket, const QString& path);
    QByteArray Head(const Route& route) const;
    void Count(const QString& path, int requests, qint64 sent);
    Route RouteOf(const QString& path) const;

    QThread m_thread;
    QTcpServer* m_server = nullptr; // lives on m_thread
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QHash<QString, Route> m_routes;
};

} // namespace nvclass::test
