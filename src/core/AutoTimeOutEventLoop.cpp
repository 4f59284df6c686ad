/*
 * Blocks the calling code in a nested event loop until a network reply ends, fails, stalls, grows
 * past its cap or is cut off because the thread closes down. The reply's signals and a repeating
 * timer drive the slots, and each ending quits the loop. The first error recorded is the one that
 * error() reports, so the slots check or set the code before they do anything that may raise
 * further signals. Callers run exec() and then judge the result by error() and m_body.
 */
#include "core/AutoTimeOutEventLoop.h"

#include "core/BlockingWaits.h"
#include "core/LogRedaction.h"
#include "core/ReplyBody.h"
#include "core/Timings.h"

#include <QDebug>

AutoTimeOutEventLoop::AutoTimeOutEventLoop(QNetworkReply* reply, QObject* parent)
    : QEventLoop(parent)
    , m_pReply(reply)
    , m_url(reply ? reply->request().url() : QUrl())
    , m_dwTimeOutSec(Timings::Instance().inactivityCheckSec)
{
    connect(&m_timer, &QTimer::timeout, this, &AutoTimeOutEventLoop::on_timeOut);
    if (!m_pReply)
        return;
    ReplyBody::Bound(*m_pReply, ReplyBody::kDefaultCap);
    connect(m_pReply, &QNetworkReply::readyRead, this, &AutoTimeOutEventLoop::on_readyRead);
    connect(m_pReply, &QNetworkReply::finished, this, &AutoTimeOutEventLoop::on_replyFinished);
    connect(m_pReply, &QNetworkReply::errorOccurred, this, &AutoTimeOutEventLoop::on_replyError);
    connect(m_pReply, &QNetworkReply::downloadProgress, this,
        &AutoTimeOutEventLoop::on_downloadProgress);
    connect(
        m_pReply, &QNetworkReply::uploadProgress, this, &AutoTimeOutEventLoop::on_uploadProgress);
}

AutoTimeOutEventLoop::~AutoTimeOutEventLoop()
{
    if (m_pReply) {
        // Disconnected first, so that nothing the reply emits while closing runs a slot of a loop
        // that is being destroyed.
        m_pReply->disconnect(this);
        m_pReply->close();
        m_pReply->deleteLater();
    }
}

int AutoTimeOutEventLoop::exec(QEventLoop::ProcessEventsFlags flags)
{
    // A reply that already ended before the wait began needs no waiting.
    if (m_pReply && m_pReply->isFinished() && !m_bFinished)
        on_replyFinished();
    // A quit() sent before the loop runs has no effect, so an ended reply must return here. The 0
    // is no sign of success: without a reply, error() still gives 5.
    if (m_bFinished || m_dwErrCode != 0 || !m_pReply)
        return 0;
    // The scope lives until the nested loop returns, which keeps CutOff() callable for just as
    // long as the wait runs.
    BlockingWaits::Scope scope([this] { CutOff(); });
    if (scope.Refused()) {
        CutOff();
        return 0;
    }
    // The timer repeats, one check per period. With 10 seconds set and the last bytes at second 3,
    // the check at 10 sees movement and the one at 20 gives up.
    m_timer.start(m_dwTimeOutSec * 1000);
    return QEventLoop::exec(flags);
}

// The thread closes down: the reply is aborted and the wait ends at once.
void AutoTimeOutEventLoop::CutOff()
{
    m_timer.stop();
    setError(QNetworkReply::OperationCanceledError);
    m_strErrString = QStringLiteral("The wait was cut off: the client is closing down");
    // abort() emits the reply's final signals at once; disconnected, they cannot reach
    // handleFinished(), and the error text set above stays.
    m_pReply->disconnect(this);
    m_pReply->abort();
    quit();
}

int AutoTimeOutEventLoop::error() const
{
    if (m_dwErrCode != 0)
        return m_dwErrCode;
    return m_bFinished ? 0 : int(QNetworkReply::OperationCanceledError);
}

void AutoTimeOutEventLoop::handleFinished(QNetworkReply* reply)
{
    m_bFinished = true;
    // An earlier error stands. After a time-out, for example, the aborted reply finishes with code
    // 5, which must not replace the 4.
    if (m_dwErrCode != 0)
        return;
    setError(reply->error());
    if (reply->error() != QNetworkReply::NoError)
        m_strErrString = reply->errorString();
    else
        m_body = reply->readAll();
}

void AutoTimeOutEventLoop::on_replyFinished()
{
    m_timer.stop();
    handleFinished(m_pReply);
    quit();
}

void AutoTimeOutEventLoop::on_replyError(QNetworkReply::NetworkError code)
{
    m_timer.stop();
    // Qt reports an error before it emits finished, so code and text are usually taken here and
    // handleFinished() then leaves them alone.
    if (m_dwErrCode == 0) {
        setError(code);
        m_strErrString = m_pReply->errorString();
    }
    quit();
}

void AutoTimeOutEventLoop::on_timeOut()
{
    qDebug() << "network status check, "
             << "downloaded bytes : " << m_dwBytesReceived
             << "  last time : " << m_dwLastBytesReceived << " uploaded bytes : " << m_dwBytesSent
             << " last time : " << m_dwLastBytesSent;
    // Both counts are taken at every check: remembering only the one that
    // moved would let the first check's "progress" of the other count (from
    // -1 to 0) buy a silent reply a third period.
    const bool moved
        = m_dwBytesReceived != m_dwLastBytesReceived || m_dwBytesSent != m_dwLastBytesSent;
    m_dwLastBytesReceived = m_dwBytesReceived;
    m_dwLastBytesSent = m_dwBytesSent;
    if (moved)
        return;
    m_bTimedOut = true;
    // The code is set before abort() because the reply is still connected here: its error and
    // finished signals arrive during that call and find the code taken.
    setError(QNetworkReply::TimeoutError);
    m_strErrString = QStringLiteral("Event loop time out, can not get response from network reply");
    qWarning() << "[sync]Xml rpc event loop time out";
    m_timer.stop();
    m_pReply->abort();
    quit();
}

void AutoTimeOutEventLoop::on_downloadProgress(qint64 received, qint64 total)
{
    m_dwBytesReceived = received;
    emit downloadProgress(m_url, received, total);
}

void AutoTimeOutEventLoop::on_uploadProgress(qint64 sent, qint64)
{
    // Sent bytes count as progress too, so a long upload is not taken for a stalled reply.
    m_dwBytesSent = sent;
}

// The answer is read whole when it ends; until then it may hold no more
// than its cap.
void AutoTimeOutEventLoop::on_readyRead()
{
    // Nothing is read here; the bytes stay in the reply until handleFinished() takes them.
    if (m_dwErrCode != 0 || !ReplyBody::PastCap(*m_pReply, ReplyBody::kDefaultCap, RedactedUrl(m_url)))
        return;
    m_timer.stop();
    setError(QNetworkReply::UnknownContentError);
    m_strErrString = QStringLiteral("The answer passes its cap of %1 bytes").arg(ReplyBody::kDefaultCap);
    m_pReply->disconnect(this);
    m_pReply->abort();
    quit();
}
