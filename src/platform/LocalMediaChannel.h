#pragma once

#include "platform/SyntheticVideoSource.h"

#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

class LocalPeerLink;
class LocalVideoRouter;
class QLocalServer;
class QLocalSocket;

// What the own camera does, as the local engine's settings and state say.
struct LocalVideoState
{
    bool capture = false; // frames are made
    bool preview = false; // ... and shown in the own view
    bool send = false; // ... and sent to the channel
    QSize size { 360, 360 };
    int frameRate = 24;
};

// A media channel between local engines on this machine. Each joined
// engine listens on a socket named after its uid in the channel's folder
// and connects to every socket already there; the connections carry the
// greeting, the camera state and the frames. Lives on the engine's video
// thread; every call is made there (queued from the engine).
class LocalMediaChannel : public QObject
{
    Q_OBJECT

public:
    explicit LocalMediaChannel(LocalVideoRouter* router, QObject* parent = nullptr);

    // Joins as `uid` in `folder` (made when missing, private to the user).
    // Every report of this join carries `session`, so that the engine can
    // tell them from the reports of an earlier join still on their way.
    void Join(const QString& folder, const QString& channel, qint64 uid, quint64 session);
    // Leaves: the peers see the connection end.
    void Leave();
    void SetVideoState(const LocalVideoState& state);
    // A frame of the own video, the camera's or the shared window's: shown
    // in the own view while it is, sent while the video is.
    void SendOwnFrame(const QImage& frame);

signals:
    void Joined(quint64 session, const QString& channel, qint64 uid, int elapsedMs);
    void JoinFailed(quint64 session, const QString& reason);
    void PeerJoined(quint64 session, qint64 uid, int elapsedMs);
    void PeerLeft(quint64 session, qint64 uid);
    void PeerVideo(quint64 session, qint64 uid, bool on);
    void FirstRemoteFrame(quint64 session, qint64 uid, const QSize& size, int elapsedMs);
    void FirstLocalFrame(quint64 session, const QSize& size, int elapsedMs);

private:
    void OnNewConnection();
    void ConnectToPeers();
    void Adopt(QLocalSocket* socket, bool initiated);
    void OnHello(LocalPeerLink* link, qint64 uid, bool videoOn);
    void OnClosed(LocalPeerLink* link);
    void OnFrameTick();
    bool Sending() const;

    LocalVideoRouter* m_pRouter;
    QLocalServer* m_pServer = nullptr;
    QString m_strFolder;
    QString m_strChannel;
    qint64 m_dwUid = -1;
    quint64 m_dwSession = 0;
    QMap<qint64, LocalPeerLink*> m_mapPeers; // greeted peers
    LocalVideoState m_video;
    QTimer m_frameTimer;
    SyntheticVideoSource m_source;
    QElapsedTimer m_joinClock;
};
