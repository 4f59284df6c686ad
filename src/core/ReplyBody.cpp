/*
 * Limits a reply's memory in two steps: Bound sets the read buffer before data flows, and PastCap
 * then holds the declared and the buffered size against the cap.
 */
#include "core/ReplyBody.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace ReplyBody {

void Bound(QNetworkReply& reply, qint64 cap)
{
    reply.setReadBufferSize(cap + kStreamBuffer);
}

bool PastCap(const QNetworkReply& reply, qint64 cap, const QString& what)
{
    // Without a Content-Length header this is 0, and only the bytes held can pass the cap.
    const qint64 declared = reply.header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared <= cap && reply.bytesAvailable() <= cap)
        return false;
    qWarning() << "The answer of" << what << "passes the cap of" << cap
               << "bytes; the request fails";
    return true;
}

} // namespace ReplyBody
