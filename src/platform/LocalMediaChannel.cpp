/*
 * Links the engines on one machine into a channel through local sockets in a shared folder, each
 * engine's socket being named after its uid. Join opens the own socket, then connects to those
 * already there; Adopt wraps each connection in a link, and a peer counts as joined once its hello
 * has entered the link in the peer map. A timer produces own frames, which go to the preview and,
 * while sending, to each mapped peer. Signals carry the session number given to Join, and their
 * times count from its start.
 */
#include "platform/LocalMediaChannel.h"

#include "platform/LocalPeerLink.h"
#include "platform/LocalVideoRouter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

LocalMediaChannel::LocalMediaChannel(LocalVideoRouter* router, QObject* parent)
    : QObject(parent)
    , m_pRouter(router)
    , m_frameTimer(this)
{
    connect(&m_frameTimer, &QTimer::timeout, this, &LocalMediaChannel::OnFrameTick);
}

void LocalMediaChannel::Join(
    const QString& folder, const QString& channel, qint64 uid, quint64 session)
{
    // Ends any earlier channel first, while the old server and links are still known; joining
    // twice thus acts as a switch.
    Leave();
    m_dwSession = session;
    m_joinClock.start();
    if (!QDir().mkpath(folder)) {
        emit JoinFailed(m_dwSession, QStringLiteral("cannot make ") + folder);
        return;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_strFolder = folder;
    m_strChannel = channel;
    m_dwUid = uid;
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QDir(folder).filePath(QString::number(uid));
    // A socket file left by an engine that ended without leaving.
    QLocalServer::removeServer(name);
    if (!m_pServer->listen(name)) {
        emit JoinFailed(m_dwSession, m_pServer->errorString());
        delete std::exchange(m_pServer, nullptr);
        return;
    }
    connect(m_pServer, &QLocalServer::newConnection, this, &LocalMediaChannel::OnNewConnection);
    // Listening first: a peer joining now finds this socket, or this
    // engine finds the peer's, or both (one of the two links is dropped).
    ConnectToPeers();
    emit Joined(m_dwSession, channel, uid, int(m_joinClock.elapsed()));
}

void LocalMediaChannel::Leave()
{
    if (!m_pServer)
        return;
    // Searches the children and not the peer map, which lacks links whose hello has not arrived
    // yet.
    for (LocalPeerLink* link : findChildren<LocalPeerLink*>()) {
        // Disconnected before closing, so that leaving does not run OnClosed and report each peer
        // as having left.
        link->disconnect(this);
        link->Close();
        link->deleteLater();
    }
    m_mapPeers.clear();
    m_pServer->close();
    delete std::exchange(m_pServer, nullptr);
    m_dwUid = -1;
}

void LocalMediaChannel::SetVideoState(const LocalVideoState& state)
{
    // Taken before the new state is stored, so that peers are told only of a real change. Peers
    // that join later learn the state from the hello.
    const bool wasSending = Sending();
    m_video = state;
    // Capture does not depend on a joined channel, so a preview can run without one. A rate of 15
    // gives a tick every 66 ms; a rate of 0 is raised to 1 and gives one a second.
    if (state.capture)
        m_frameTimer.start(1000 / qMax(1, state.frameRate));
    else
        m_frameTimer.stop();
    if (Sending() != wasSending) {
        for (LocalPeerLink* link : qAsConst(m_mapPeers))
            link->SendVideoState(Sending());
    }
}

bool LocalMediaChannel::Sending() const
{
    return m_pServer && m_video.send;
}

void LocalMediaChannel::SendOwnFrame(const QImage& frame)
{
    // The router's answer decides whether this frame is reported as the first.
    if (m_video.preview && m_pRouter->DeliverLocal(frame))
        emit FirstLocalFrame(m_dwSession, frame.size(), int(m_joinClock.elapsed()));
    if (!Sending())
        return;
    for (LocalPeerLink* link : qAsConst(m_mapPeers))
        link->SendFrame(frame);
}

void LocalMediaChannel::OnFrameTick()
{
    SendOwnFrame(m_source.NextFrame(m_dwUid, m_video.size));
}

void LocalMediaChannel::ConnectToPeers()
{
    // Sockets are listed only with the System filter; without it no peer would be found.
    const QStringList entries = QDir(m_strFolder).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 uid = entry.toLongLong(&numeric);
        if (!numeric || uid == m_dwUid)
            continue;
        auto* socket = new QLocalSocket(this);
        socket->connectToServer(QDir(m_strFolder).filePath(entry));
        // Blocks this thread for up to a second per entry. A socket file whose engine is gone
        // fails here and is passed over, so it does not stop the join.
        if (!socket->waitForConnected(1000)) {
            qDebug() << "Local media channel: no engine behind" << entry << socket->errorString();
            delete socket;
            continue;
        }
        Adopt(socket, true);
    }
}

void LocalMediaChannel::OnNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QLocalSocket* socket = m_pServer->nextPendingConnection())
        Adopt(socket, false);
}

void LocalMediaChannel::Adopt(QLocalSocket* socket, bool initiated)
{
    auto* link = new LocalPeerLink(socket, initiated, this);
    connect(link, &LocalPeerLink::HelloReceived, this,
        [this, link](qint64 uid, bool videoOn) { OnHello(link, uid, videoOn); });
    connect(link, &LocalPeerLink::Closed, this, [this, link] { OnClosed(link); });
    connect(link, &LocalPeerLink::VideoStateReceived, this, [this, link](bool on) {
        // Reports only from the link the map holds for this peer: a link that has not said hello,
        // or lost to another one, is ignored.
        if (m_mapPeers.value(link->PeerUid()) == link)
            emit PeerVideo(m_dwSession, link->PeerUid(), on);
    });
    connect(link, &LocalPeerLink::FrameReceived, this, [this, link](const QImage& frame) {
        const qint64 uid = link->PeerUid();
        if (m_mapPeers.value(uid) == link && m_pRouter->DeliverRemote(uid, frame))
            emit FirstRemoteFrame(m_dwSession, uid, frame.size(), int(m_joinClock.elapsed()));
    });
    // The side that connected speaks first; the other answers in OnHello.
    if (initiated)
        link->SendHello(m_dwUid, Sending());
}

// Two engines joining at once may connect to each other both ways: both
// keep the link that the smaller uid started.
void LocalMediaChannel::OnHello(LocalPeerLink* link, qint64 uid, bool videoOn)
{
    // Answered before a duplicate is dropped, so that the other side also learns the uid it needs
    // to make the same choice.
    if (!link->Initiated())
        link->SendHello(m_dwUid, Sending());
    LocalPeerLink* held = m_mapPeers.value(uid);
    if (held && held != link) {
        // With uids 3 and 7, engine 3 keeps the link it initiated (true == true) and engine 7 the
        // one it accepted (false == false), which is the same link. Were the uids not compared,
        // each side could drop the link the other keeps.
        const bool keepNew = link->Initiated() == (m_dwUid < uid);
        LocalPeerLink* dropped = keepNew ? held : link;
        dropped->disconnect(this);
        dropped->Close();
        dropped->deleteLater();
        if (!keepNew)
            return;
        // Only the link is exchanged: the peer was announced with the first one, so PeerJoined is
        // not emitted again.
        m_mapPeers.insert(uid, link);
        return;
    }
    m_mapPeers.insert(uid, link);
    emit PeerJoined(m_dwSession, uid, int(m_joinClock.elapsed()));
    if (videoOn)
        emit PeerVideo(m_dwSession, uid, true);
}

void LocalMediaChannel::OnClosed(LocalPeerLink* link)
{
    const qint64 uid = link->PeerUid();
    link->disconnect(this);
    link->deleteLater();
    // A link that closes before its hello, or is no longer the one in the map, was not the peer's
    // current link, so its end does not mean the peer left.
    if (uid < 0 || m_mapPeers.value(uid) != link)
        return;
    // The peer is out of the map and the router before PeerLeft is emitted, so slots see the state
    // without it.
    m_mapPeers.remove(uid);
    m_pRouter->ForgetParticipant(uid);
    emit PeerLeft(m_dwSession, uid);
}
