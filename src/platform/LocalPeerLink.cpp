/*
 * Turns messages into bytes and back for one peer connection. Outgoing messages are serialised
 * into a payload that Write sends behind a four-byte big-endian length; incoming bytes gather in
 * m_buffer, from which TakeMessage cuts whole payloads for Handle to decode and emit as signals.
 * The peer's greeting has to come first, since m_dwPeerUid stays -1 until then and the other kinds
 * are refused. A bad length or payload leads to Fail, which drops the connection.
 */
#include "platform/LocalPeerLink.h"

#include <QDataStream>
#include <QDebug>
#include <QLocalSocket>
#include <QtEndian>

#include <cstring>

namespace {

// The value is the first payload byte on the wire, so both ends must agree on these numbers.
enum MessageKind : quint8
{
    MessageHello = 1,
    MessageVideoState = 2,
    MessageFrame = 3,
};

// Keeps width * height * 4 within int: 4096 * 4096 * 4 is 67108864.
constexpr int kMaxSide = 4096;
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
// Frames waiting unread beyond this are dropped, not queued: a peer that
// stalls must not pile up the sender's memory.
constexpr qint64 kMaxUnsent = 4 * 360 * 360 * 4;

QDataStream& Stream(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_5_15);
    return stream;
}

} // namespace

LocalPeerLink::LocalPeerLink(QLocalSocket* socket, bool initiated, QObject* parent)
    : QObject(parent)
    , m_pSocket(socket)
    , m_bInitiated(initiated)
{
    m_pSocket->setParent(this);
    connect(m_pSocket, &QLocalSocket::readyRead, this, &LocalPeerLink::OnReadyRead);
    connect(m_pSocket, &QLocalSocket::disconnected, this, &LocalPeerLink::Closed);
}

void LocalPeerLink::SendHello(qint64 uid, bool videoOn)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    Stream(stream) << quint8(MessageHello) << uid << videoOn;
    Write(payload);
}

void LocalPeerLink::SendVideoState(bool on)
{
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    Stream(stream) << quint8(MessageVideoState) << on;
    Write(payload);
}

void LocalPeerLink::SendFrame(const QImage& frame)
{
    // The limit is 2073600 bytes, four 360x360 frames at four bytes a pixel. It is tested before
    // queuing, so the backlog can pass it by one frame.
    if (m_pSocket->bytesToWrite() > kMaxUnsent)
        return;
    // RGB32 rows have no padding, so the bits take exactly width * height * 4 bytes, the size
    // Handle insists on. The stream reads them in place, so the image must outlive that write.
    const QImage image = frame.convertToFormat(QImage::Format_RGB32);
    QByteArray payload;
    QDataStream stream(&payload, QIODevice::WriteOnly);
    Stream(stream) << quint8(MessageFrame) << qint32(image.width()) << qint32(image.height())
                   << QByteArray::fromRawData(reinterpret_cast<const char*>(image.constBits()),
                          int(image.sizeInBytes()));
    Write(payload);
}

void LocalPeerLink::Close()
{
    m_pSocket->disconnectFromServer();
}

void LocalPeerLink::Write(const QByteArray& payload)
{
    if (m_pSocket->state() != QLocalSocket::ConnectedState)
        return;
    const quint32 length = qToBigEndian(quint32(payload.size()));
    m_pSocket->write(reinterpret_cast<const char*>(&length), sizeof(length));
    m_pSocket->write(payload);
}

void LocalPeerLink::OnReadyRead()
{
    // One read may bring part of a message or several, so the loop runs until no whole one is
    // left.
    m_buffer.append(m_pSocket->readAll());
    while (TakeMessage()) { }
}

bool LocalPeerLink::TakeMessage()
{
    if (m_buffer.size() < int(sizeof(quint32)))
        return false;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    if (length == 0 || length > kMaxPayload) {
        Fail("a message of impossible length");
        return false;
    }
    // The length counts the payload alone. A greeting has 10 bytes (1 kind, 8 uid, 1 flag), so it
    // waits until 14 are buffered.
    if (quint32(m_buffer.size()) - sizeof(quint32) < length)
        return false;
    const QByteArray payload = m_buffer.mid(sizeof(quint32), int(length));
    m_buffer.remove(0, int(sizeof(quint32) + length));
    if (!Handle(payload)) {
        Fail("a malformed message");
        return false;
    }
    return true;
}

bool LocalPeerLink::Handle(const QByteArray& payload)
{
    QDataStream stream(payload);
    Stream(stream);
    quint8 kind = 0;
    stream >> kind;
    if (kind == MessageHello) {
        qint64 uid = -1;
        bool videoOn = false;
        stream >> uid >> videoOn;
        if (stream.status() != QDataStream::Ok || uid < 0)
            return false;
        // Set before the signal, so that its receivers already see PeerUid().
        m_dwPeerUid = uid;
        emit HelloReceived(uid, videoOn);
        return true;
    }
    if (m_dwPeerUid < 0)
        return false; // nothing before the greeting
    if (kind == MessageVideoState) {
        bool on = false;
        stream >> on;
        if (stream.status() != QDataStream::Ok)
            return false;
        emit VideoStateReceived(on);
        return true;
    }
    if (kind != MessageFrame)
        return false;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray bits;
    stream >> width >> height >> bits;
    if (stream.status() != QDataStream::Ok || width <= 0 || height <= 0 || width > kMaxSide
        || height > kMaxSide || bits.size() != width * height * 4)
        return false;
    QImage frame(width, height, QImage::Format_RGB32);
    memcpy(frame.bits(), bits.constData(), size_t(bits.size()));
    emit FrameReceived(frame);
    return true;
}

void LocalPeerLink::Fail(const char* why)
{
    qWarning() << "Local media channel: peer" << m_dwPeerUid << "sent" << why
               << "; the connection ends";
    // Emptying the buffer keeps the rest of a broken stream from being parsed. Unlike Close, abort
    // discards unsent data.
    m_buffer.clear();
    m_pSocket->abort();
    emit Closed();
}
