#pragma once

#include <QString>
#include <QtGlobal>

class QNetworkReply;

// What one web reply may hold in memory. Qt's network thread reads a body
// as fast as the peer sends it and, without a read buffer size, keeps all
// of it for a reader that may not get a turn: an address that streams
// without end would fill the memory long before any check of ours ran.
namespace ReplyBody {

// A web request's answer when its caller states no cap: the service's JSON
// answers are a small fraction of it.
constexpr qint64 kDefaultCap = 16 * 1024 * 1024;
// A download's body waits in memory only this much before it is written
// out; the network thread stops reading until the file has taken it.
constexpr qint64 kStreamBuffer = 256 * 1024;

// A reply kept whole for its caller holds at most `cap` bytes and a
// stream buffer more, so that a body that passes the cap shows as PastCap:
// with room for one byte past the cap only, the network thread now and
// then stopped with the cap not yet passed and handed over nothing more,
// and an endless body stalled until the time-out instead of failing at
// its cap. Called right after the request was sent, before the event loop
// turns.
void Bound(QNetworkReply& reply, qint64 cap);
// The declared length or the bytes held pass `cap`; logged once, naming
// `what` (an address fit for the log).
bool PastCap(const QNetworkReply& reply, qint64 cap, const QString& what);

} // namespace ReplyBody
