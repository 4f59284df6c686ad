#pragma once

#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <optional>

namespace nvclass::service {

// A forced misbehaviour of one HTTP path, set by tests through the control API.
struct HttpFault
{
    enum class Kind
    {
        Status, // answer with `status` and a short JSON error body
        Redirect, // answer `status` (301 or 302) with Location = `location`
        Trickle, // the normal answer, `chunkBytes` every `intervalMs`, cut after `cutAfterBytes`
        Silence, // never answer (until the service stops)
        Malformed, // 200 with a truncated JSON body
        Delay, // the normal answer after `delayMs`
        // 200 with a body of zero bytes, `chunkBytes` every `intervalMs`:
        // `streamBytes` declared and sent, or (0) no length and no end
        // until the client hangs up, as an address serving /dev/zero.
        Stream,
    };

    Kind kind = Kind::Status;
    int status = 500;
    QString location;
    int chunkBytes = 16;
    int intervalMs = 200;
    // Of a trickle: the connection drops once this many body bytes are out,
    // as a lost network drops it; 0 sends the whole body.
    int cutAfterBytes = 0;
    int delayMs = 0;
    qint64 streamBytes = 0;
    // How many requests the fault applies to; negative means until cleared.
    int remaining = -1;

    static std::optional<HttpFault> fromJson(const QJsonObject& object, QString* error);
};

// Faults by exact request path (without the query). Read by the HTTP threads,
// written by the control API, hence the lock.
class HttpFaults
{
public:
    void set(const QString& path, const HttpFault& fault);
    void clear(const QString& path);
    void clearAll();
    // The fault for this request, counting it against `remaining`.
    std::optional<HttpFault> take(const QString& path);

private:
    QMutex m_mutex;
    QHash<QString, HttpFault> m_faults;
};

} // namespace nvclass::service
