#pragma once

#include <QString>

namespace nvclass::service {

// Everything that can be tuned when the service starts. Every interval has the
// value the real service would use as its default; tests shorten them.
struct ServiceSettings
{
    // Loopback only: the service is a stand-in for tests and local runs.
    QString host = QStringLiteral("127.0.0.1");
    quint16 httpPort = 0; // 0 picks a free port
    quint16 wsPort = 0; // 0 picks a free port

    // PEM files; both set switches HTTP and WebSocket to TLS.
    QString certificatePath;
    QString privateKeyPath;

    // Published in narvi-mac.properties; not newer than the client (2.0.3).
    QString updateVersion = QStringLiteral("2.0.3");
    bool updateForced = false;

    // The client answers every keep-alive and declares the link dead after 40 s
    // of silence, so the service must speak more often than that.
    int keepAliveIntervalMs = 30000;
    // Delay before the echo server answers a probe (network test thresholds
    // are 999 ms and 4000 ms on the client side).
    int echoDelayMs = 0;
    // Time between the conversion steps reported after a courseware upload.
    int conversionStepMs = 1000;
    // Longest time a "silent" fault keeps an HTTP request unanswered.
    int silenceLimitMs = 600000;

    // Largest WebSocket message the service accepts; a bigger one closes the
    // connection with code 1009 (message too big).
    qint64 maxWebSocketMessageBytes = 1024 * 1024;
    // Largest HTTP request body (uploads included); bigger ones get 413.
    qint64 maxHttpBodyBytes = 32 * 1024 * 1024;

    // Everything the service keeps of what clients send is bounded; beyond a
    // cap the oldest entries go.
    // Uploaded files kept to be served again, all together.
    qint64 maxUploadBytes = 256 * 1024 * 1024;
    // Pictures the service drew, kept to answer the same address again.
    qint64 maxPictureCacheBytes = 32 * 1024 * 1024;
    // Largest picture (width x height) the service decodes; a chat upload
    // that declares more is refused before any pixel is read.
    qint64 maxPicturePixels = 5000 * 5000;
    // Per room, in bytes of compact JSON: the chat history and the shapes of
    // every whiteboard (a joiner gets each in one message).
    qint64 maxChatHistoryBytes = 8 * 1024 * 1024;
    qint64 maxWhiteboardBytes = 32 * 1024 * 1024;
    // What a WebSocket client may leave unread; a client that does not read
    // is dropped beyond this. Larger than both histories together, which a
    // joiner gets at once.
    qint64 maxQueuedBytesPerClient = 64 * 1024 * 1024;
    // Bodies kept by the request log (uploads and WebSocket messages).
    qint64 maxRequestLogBytes = 64 * 1024 * 1024;

    // What one participant may send a second, and at once, by kind; the
    // excess is dropped. A person stays far below: chat goes out a line at a
    // time (a fast typist sends a few a second; the burst covers a list of
    // lines pasted at once), a stroke is one board edit when the pen lifts
    // (a held undo key repeats some 30 times a second), and the client sends
    // the laser pointer every 100 ms.
    int chatPerSecond = 20;
    int chatBurst = 50;
    int boardEditsPerSecond = 60;
    int boardEditsBurst = 120;
    int laserPointsPerSecond = 100;
    int laserPointsBurst = 200;
    // What one participant may send a second, and at once, in bytes of
    // every message together, and in points of its strokes. A hand draws at
    // most some 333 points a second, about 7 KB of JSON; the longest stroke
    // (20,000 points, about 400 KB) and the largest message fit a burst.
    // A message larger than a burst never passes.
    qint64 bytesPerSecond = 64 * 1024;
    qint64 bytesBurst = 1024 * 1024;
    qint64 strokePointsPerSecond = 1000;
    qint64 strokePointsBurst = 40000;

    // What the service hands a client's socket at a time. The rest waits in
    // the client's queue, one queue per sender, taken in turn: a sender's
    // backlog never stands in front of the others' messages by more than
    // one message.
    qint64 socketWindowBytes = 64 * 1024;
    // What one sender may leave queued for one client; a client that falls
    // this far behind one sender (who keeps within its budget) does not
    // read, and is dropped.
    qint64 maxQueuedBytesPerSender = 8 * 1024 * 1024;

    // The HTTP side serves each connection on a worker thread of its own, up
    // to this many connections at once; further ones wait to be accepted.
    int maxHttpConnections = 256;
    // A request that sends nothing for this long is dropped, so a stalled
    // client frees its worker.
    int httpReadTimeoutMs = 5000;
    // A connection that starts no request for this long is closed (whole
    // seconds: the HTTP library counts them so).
    int httpKeepAliveTimeoutSec = 1;
    // Requests answered on one connection before it is closed, so that no
    // client keeps a worker for itself.
    int httpKeepAliveMaxCount = 20;

    // The HTTP test controls (/_control/...) hand out every logged request
    // (its secrets masked) and let anyone inject messages or faults: they
    // answer only when asked for. The C++ controls of ClassroomService, which
    // only the owning process reaches, are always there.
    bool testControls = false;

    // Students "guest01", ... added to the seed so that load checks can fill a
    // room (at most 90).
    int extraStudents = 0;

    // The media server (a Janus VideoRoom) whose WebSocket address the media
    // key hands to clients; empty: none, and clients keep to their local
    // engine. The secret signs the keys (the server's token_auth_secret), the
    // admin key lets the service make the lessons' rooms.
    QString mediaServerUrl;
    QString mediaServerSecret;
    QString mediaServerAdminKey;
    // How long a media key is valid: longer than a lesson, since the server
    // ends a session whose key runs out.
    qint64 mediaKeyLifetimeSec = 6 * 3600;
    // Senders a room takes: a teacher and thirty students, and a spare.
    int mediaPublishers = 32;
    // While the media server cannot be reached it is tried again after this
    // pause, however long it stays away, so that the rooms are there soon
    // after its return (clients are waiting to join them). A server that
    // refuses the service is tried after this pause doubled at each refusal
    // up to the ceiling.
    int mediaRetryMs = 1000;
    int mediaRetryMaxMs = 30000;

    bool usesTls() const { return !certificatePath.isEmpty() && !privateKeyPath.isEmpty(); }
};

} // namespace nvclass::service
