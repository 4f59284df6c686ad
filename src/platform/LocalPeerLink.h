#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

class QLocalSocket;

// One connection between two local engines in a channel on this machine.
// Messages are length-prefixed: the greeting with the sender's uid and
// camera state, the camera state, and raw video frames. A message that is
// malformed or larger than any frame ends the connection. Lives on the
// engine's video thread.
class LocalPeerLink : public QObject
{
    Q_OBJECT

public:
    // Takes `socket` over; `initiated` when this side connected.
    LocalPeerLink(QLocalSocket* socket, bool initiated, QObject* parent = nullptr);

    void SendHello(qint64 uid, bool videoOn);
    void SendVideoState(bool on);
    // Dropped while the peer has not read the frames before it.
    void SendFrame(const QImage& frame);
    void Close();

    bool Initiated() const { return m_bInitiated; }
    // -1 until the peer's greeting arrived.
    qint64 PeerUid() const { return m_dwPeerUid; }

signals:
    void HelloReceived(qint64 uid, bool videoOn);
    void VideoStateReceived(bool on);
    void FrameReceived(const QImage& frame);
    void Closed();

private:
    void OnReadyRead();
    bool TakeMessage();
    bool Handle(const QByteArray& payload);
    void Write(const QByteArray& payload);
    void Fail(const char* why);

    QLocalSocket* m_pSocket;
    QByteArray m_buffer;
    qint64 m_dwPeerUid = -1;
    bool m_bInitiated;
};
