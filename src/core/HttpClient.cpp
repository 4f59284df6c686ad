#include "core/HttpClient.h"

#include "core/AutoTimeOutEventLoop.h"
#include "core/BlockingWaits.h"
#include "core/ClassroomTypes.h"
#include "core/FileCommit.h"
#include "core/LogRedaction.h"
#include "core/PrivateFiles.h"
#include "core/ProfileSettings.h"
#include "core/ReplyBody.h"
#include "core/SafePaths.h"
#include "core/Timings.h"
#include "core/TrustedCertificates.h"
#include "core/WebLink.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTemporaryFile>

namespace {

QString errorName(QNetworkReply::NetworkError code)
{
    const char* name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(code);
    return name ? QString::fromLatin1(name) : QString::number(code);
}

QNetworkRequest plainRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    // Redirects are followed by hand (downloads only), with a limit.
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

} // namespace

HttpClient::HttpClient(int retryTimes, int timeoutMs)
    : httpRetryTimesThreshold(retryTimes > 0 ? retryTimes : Timings::Instance().httpAttempts.load())
    , m_dwTimeOutMs(timeoutMs > 0 ? timeoutMs : Timings::Instance().httpTimeoutMs.load())
    , m_timeOutTimer(this)
{
    m_timeOutTimer.setSingleShot(true);
    connect(&m_timeOutTimer, &QTimer::timeout, this, &HttpClient::handleTimeOut);
}

HttpClient::~HttpClient()
{
    qDebug() << "into HttpClient ~HttpClient";
    m_timeOutTimer.stop();
    DiscardReply();
    DropTargetFile();
    EndWait();
}

bool HttpClient::IsDownload() const
{
    return m_dwRequestKind == KindGet && m_dwResultMode == ResultInFile;
}

void HttpClient::Request(const QUrl& url, int kind, const MultipartBody* multiPart)
{
    if (kind != KindGet && !multiPart)
        return;
    m_bJson = false;
    m_body = multiPart ? multiPart->Bytes() : QByteArray();
    m_contentType = multiPart ? multiPart->ContentType() : QByteArray();
    Begin(url, kind);
}

void HttpClient::PostJson(const QUrl& url, const QString& json)
{
    m_bJson = true;
    m_body = json.toUtf8();
    m_contentType = "application/json";
    Begin(url, KindPost);
}

void HttpClient::Begin(const QUrl& url, int kind)
{
    DiscardReply();
    m_url = url;
    m_dwRequestKind = kind;
    httpCurRetryTimes = 1;
    m_dwRedirects = 0;
    if (Refused(url, "request")) {
        Fail();
        return;
    }
    MakeNewRequest();
    if (!syncFlag)
        Wait();
}

void HttpClient::MakeNewRequest()
{
    if (!m_pManager) {
        m_pManager = new QNetworkAccessManager(this);
        WatchCertificateErrors(*m_pManager);
    }
    QNetworkRequest request = plainRequest(m_url);
    // Each file on a connection of its own, closed with it: the queue keeps
    // its jobs until the lesson ends, and idle keep-alive connections would
    // tie up the server meanwhile.
    if (IsDownload())
        request.setRawHeader("Connection", "close");
    QNetworkReply* reply = nullptr;
    if (m_dwRequestKind == KindGet) {
        reply = m_pManager->get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
        reply = m_pManager->post(request, m_body);
    }
    m_pReply = reply;
    m_dwWritten = 0;
    // A download's body goes to its file as it comes; an answer stays in
    // the reply for the caller, up to its cap. Either way the network
    // thread stops reading while the bytes wait for us.
    if (IsDownload())
        reply->setReadBufferSize(ReplyBody::kStreamBuffer);
    else
        ReplyBody::Bound(*reply, AnswerCap());
    connect(reply, &QNetworkReply::finished, this, &HttpClient::httpFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpClient::OnMetaData);
    connect(reply, &QNetworkReply::readyRead, this,
        IsDownload() ? &HttpClient::httpReadyRead : &HttpClient::OnAnswerBytes);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::OnBytesMoved);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpClient::OnBytesMoved);
    if (m_dwTimeOutMs > 0)
        m_timeOutTimer.start(m_dwTimeOutMs);
}

void HttpClient::Wait()
{
    if (!m_pReply || m_pEventLoop)
        return;
    BlockingWaits::Scope scope([this] { CutOff(); });
    if (scope.Refused()) {
        CutOff();
        return;
    }
    QEventLoop loop;
    m_pEventLoop = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_pEventLoop = nullptr;
}

// The thread closes down: the request fails at once, as if the connection
// had dropped, and the caller finds no reply.
void HttpClient::CutOff()
{
    qDebug() << "HttpClient, request cut off:" << LoggedUrl(m_url);
    DiscardReply();
    Fail();
}

void HttpClient::JudgeDownloadOptimizeOrNot(ProfileSettings& settings) const
{
    if (m_downloadType == DownloadTypeCourseware && !settings.m_bDownloadOptimized
        && !settings.m_strFileClassroomHost.get().isEmpty())
        settings.m_bDownloadOptimized = true;
    qDebug() << "into HttpClient::JudgeDownloadOptimizeOrNot, and m_downloadType:" << m_downloadType
             << ",url:" << LoggedUrl(m_url)
             << ",downloadOptimized:" << (settings.m_bDownloadOptimized ? "true" : "false");
}

void HttpClient::EndWait()
{
    if (m_pEventLoop)
        m_pEventLoop->quit();
}

void HttpClient::DiscardReply()
{
    if (!m_pReply)
        return;
    QNetworkReply* reply = m_pReply;
    m_pReply = nullptr;
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

bool HttpClient::Refused(const QUrl& url, const char* what) const
{
    if (WebLink::IsWebAddress(url))
        return false;
    qWarning() << "HttpClient refused a" << what
               << "to an address that is not http or https:" << LoggedUrl(url);
    return true;
}

bool HttpClient::OverCap(qint64 bytes) const
{
    if (m_dwMaxBytes <= 0 || bytes <= m_dwMaxBytes)
        return false;
    qWarning() << "HttpClient: the body of" << LoggedUrl(m_url) << "passes the cap of"
               << m_dwMaxBytes << "bytes; the download fails";
    return true;
}

qint64 HttpClient::AnswerCap() const
{
    return m_dwMaxBytes > 0 ? m_dwMaxBytes : ReplyBody::kDefaultCap;
}

// A declared length over the cap fails the transfer before its body comes.
void HttpClient::OnMetaData()
{
    if (!m_pReply)
        return;
    if (!IsDownload()) {
        OnAnswerBytes();
        return;
    }
    if (!OverCap(m_pReply->header(QNetworkRequest::ContentLengthHeader).toLongLong()))
        return;
    DiscardReply();
    Fail();
}

void HttpClient::OnAnswerBytes()
{
    if (!m_pReply || !ReplyBody::PastCap(*m_pReply, AnswerCap(), LoggedUrl(m_url)))
        return;
    DiscardReply();
    Fail();
}

// The time-out counts silence, not length: a slow link that keeps bytes
// coming is never cut off, a peer that stops sending is.
void HttpClient::OnBytesMoved()
{
    if (m_timeOutTimer.isActive())
        m_timeOutTimer.start();
}

// The cap is checked before writing, so no more than the cap reaches the
// disk, whatever the peer's address streams.
void HttpClient::httpReadyRead()
{
    if (!m_pFile || !m_pReply)
        return;
    const QByteArray bytes = m_pReply->readAll();
    m_dwWritten += bytes.size();
    if (OverCap(m_dwWritten)) {
        DiscardReply();
        Fail();
        return;
    }
    if (m_pFile->write(bytes) != bytes.size()) {
        qWarning() << "HttpClient cannot write" << m_strTargetPath << m_pFile->errorString();
        DiscardReply();
        Fail();
    }
}

void HttpClient::httpFinished()
{
    if (sender() != m_pReply)
        return;
    m_timeOutTimer.stop();
    const QNetworkReply::NetworkError code = m_pReply->error();
    if (code != QNetworkReply::NoError) {
        OnAttemptFailed(code);
        return;
    }
    if (IsDownload()) {
        httpReadyRead();
        if (!m_pReply)
            return;
        const QVariant target = m_pReply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (target.isValid()) {
            FollowRedirect(m_url.resolved(target.toUrl()));
            return;
        }
        if (CutShort()) {
            OnAttemptFailed(QNetworkReply::RemoteHostClosedError);
            return;
        }
    }
    Complete();
}

// Qt ends a reply without an error when it sees the connection closed
// before it reads on, short of the declared length or not: a body that
// stops early would be kept as whole. A body Qt inflated is not counted,
// its declared length is the compressed one.
bool HttpClient::CutShort() const
{
    const QVariant declared = m_pReply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray coding = m_pReply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!declared.isValid() || !(coding.isEmpty() || coding == "identity")
        || declared.toLongLong() == m_dwWritten)
        return false;
    qWarning() << "HttpClient: the body of" << LoggedUrl(m_url) << "ended after" << m_dwWritten
               << "of its" << declared.toLongLong() << "bytes";
    return true;
}

bool HttpClient::IsFinalError(QNetworkReply::NetworkError code) const
{
    if (code >= 1 && code <= 99) {
        qDebug() << "in HttpClient::slotError,this url will not retry";
        return true;
    }
    // A JSON body is never sent twice: the request may have taken effect.
    if (m_dwRequestKind != KindGet && m_bJson)
        return true;
    return httpCurRetryTimes >= httpRetryTimesThreshold;
}

void HttpClient::OnAttemptFailed(QNetworkReply::NetworkError code)
{
    qDebug() << "HttpClient::slotError err:" << errorName(code) << ",url:" << LoggedUrl(m_url);
    if (IsFinalError(code)) {
        Fail();
        return;
    }
    ++httpCurRetryTimes;
    qDebug() << " HttpClient::slotError, current retry time is:" << httpCurRetryTimes
             << "url:" << LoggedUrl(m_url);
    DiscardReply();
    if (IsDownload() && !OpenTargetFile()) {
        Fail();
        return;
    }
    MakeNewRequest();
}

void HttpClient::FollowRedirect(const QUrl& target)
{
    if (Refused(target, "redirect")) {
        Fail();
        return;
    }
    const bool downgrade
        = m_url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
    if (downgrade || ++m_dwRedirects > Timings::Instance().httpMaxRedirects) {
        qWarning() << "HttpClient refused a redirect"
                   << (downgrade ? "from https to" : "(too many) to") << LoggedUrl(target);
        Fail();
        return;
    }
    DiscardReply();
    if (!OpenTargetFile()) {
        qDebug() << "in HttpClient::httpFinished redirect url and file has error";
        Fail();
        return;
    }
    qDebug() << "in HttpClient::httpFinished redirect url and make new request";
    m_url = target;
    httpCurRetryTimes = 1;
    MakeNewRequest();
}

void HttpClient::handleTimeOut()
{
    qDebug() << "HttpClient handleTimeOut, no byte for" << m_dwTimeOutMs << "ms:" << LoggedUrl(m_url);
    DiscardReply();
    const bool managed = syncFlag && !m_strKey.isEmpty();
    if (managed && httpCurRetryTimes < httpRetryTimesThreshold) {
        ++httpCurRetryTimes;
        qDebug() << " HttpClient::handleTimeOut, current retry time is:" << httpCurRetryTimes
                 << "url:" << LoggedUrl(m_url);
        if (IsDownload() && !OpenTargetFile()) {
            Fail();
            return;
        }
        MakeNewRequest();
        return;
    }
    Fail();
}

// A downloaded body is reported once it is under its name, on disk; a
// blocking caller keeps waiting until then.
void HttpClient::Complete()
{
    if (!m_pFile) {
        Succeed();
        return;
    }
    const QString temporary = CloseTargetFile();
    if (temporary.isEmpty()) {
        Fail();
        return;
    }
    if (m_fnBodyCheck && !m_fnBodyCheck(temporary)) {
        qWarning() << "HttpClient: the body of" << LoggedUrl(m_url)
                   << "is not whole by its own format; it is not kept";
        QFile::remove(temporary);
        Fail();
        return;
    }
    ReleaseConnection();
    m_pCommit = new FileCommit(temporary, m_strTargetPath, this);
    connect(m_pCommit, &FileCommit::Done, this, &HttpClient::OnCommitted);
    emit transferDone();
}

void HttpClient::OnCommitted(bool committed)
{
    // Its report is still being delivered.
    m_pCommit->deleteLater();
    m_pCommit = nullptr;
    if (committed)
        Succeed();
    else
        Fail();
}

void HttpClient::Succeed()
{
    ReleaseConnection();
    if (!m_strKey.isEmpty())
        emit downloadFinished(m_downloadType, m_strKey);
    EndWait();
}

void HttpClient::Fail()
{
    m_timeOutTimer.stop();
    DropTargetFile();
    ReleaseConnection();
    if (!m_strKey.isEmpty())
        emit downloadFailed(m_downloadType, m_strKey);
    EndWait();
}

// A finished download lets go of its reply and a manager of its own at
// once; a shared manager stays, with the other jobs' transfers on it. A
// reply that a caller still reads keeps its manager until the client is
// destroyed.
void HttpClient::ReleaseConnection()
{
    if (!IsDownload() || !m_pManager)
        return;
    DiscardReply();
    if (!m_bOwnsManager)
        return;
    m_pManager->deleteLater();
    m_pManager = nullptr;
}

void HttpClient::ShareNetworkManager(QNetworkAccessManager* manager)
{
    m_pManager = manager;
    m_bOwnsManager = false;
}

// The body goes to a temporary beside the target, never to the target
// itself: other clients sharing the cache folder, and this one after a crash
// or a dropped connection, take a file that exists for a whole one.
bool HttpClient::OpenTargetFile()
{
    DropTargetFile();
    m_pFile = new QTemporaryFile;
    if (!PrivateFiles::OpenBeside(*m_pFile, m_strTargetPath)) {
        qWarning() << "HttpClient cannot write" << m_strTargetPath
                   << (QFileInfo(m_strTargetPath).isDir()
                              ? QStringLiteral("(a folder holds the name)")
                              : m_pFile->errorString());
        DropTargetFile();
        return false;
    }
    return true;
}

// Closes the whole body and hands back its temporary, kept for the move into
// place. A body that could not be written in full (disk full, folder gone)
// gives none: the download fails rather than report a cut-off file.
QString HttpClient::CloseTargetFile()
{
    if (!m_pFile->flush()) {
        qWarning() << "HttpClient cannot write" << m_strTargetPath << m_pFile->errorString();
        DropTargetFile();
        return {};
    }
    const QString temporary = m_pFile->fileName();
    m_pFile->close();
    m_pFile->setAutoRemove(false);
    DropTargetFile();
    return temporary;
}

// The temporary goes with the object; the target's name was never taken.
// A whole body already on its way into place still takes its name, but
// nobody is told.
void HttpClient::DropTargetFile()
{
    delete m_pFile;
    m_pFile = nullptr;
    delete m_pCommit;
    m_pCommit = nullptr;
}

QString HttpClient::LoggedUrl(const QUrl& url) const
{
    if (!m_bSecretAddress)
        return RedactedUrl(url);
    return url.scheme() + QStringLiteral("://") + url.host() + QStringLiteral("/***");
}

void HttpClient::downloadFile(const QString& url, const QString& folder, bool sync)
{
    m_url = QUrl(url);
    syncFlag = sync;
    relatePath = folder;
    m_dwRequestKind = KindGet;
    m_dwResultMode = ResultInFile;
    qDebug() << "downloadFile url:" << LoggedUrl(m_url) << "relatePath:" << folder
             << ",syncFlag:" << sync;
    if (!url.isEmpty() && Refused(m_url, "download")) {
        Fail();
        return;
    }
    const QString fileName = FileNameFromUrl(m_url);
    if (url.isEmpty() || fileName.isEmpty()) {
        qDebug() << (url.isEmpty() ? "HttpClient::downloadFile url is empty"
                                   : "HttpClient::downloadFile fileName is empty");
        Fail();
        return;
    }
    // A relative folder would land in whatever the current directory is
    // (an unset cache path gives one): refuse it rather than litter there.
    if (QDir::isRelativePath(folder) || !PrivateFiles::MakeFolder(folder)) {
        qWarning() << "HttpClient::downloadFile cannot make the folder" << folder;
        Fail();
        return;
    }
    m_strTargetPath = QDir(folder).filePath(fileName);
    QFile::remove(m_strTargetPath);
    if (!OpenTargetFile()) {
        Fail();
        return;
    }
    Begin(m_url, KindGet);
}

void HttpClient::Stop()
{
    qDebug() << "into HttpClient Stop";
    m_timeOutTimer.stop();
    DiscardReply();
    DropTargetFile();
    m_dwJobState = JobStopped;
    EndWait();
}

void HttpClient::Restart()
{
    qDebug() << "into HttpClient Restart";
    if (m_dwJobState == JobStopped)
        downloadFile(m_url.toString(), relatePath, syncFlag);
}

bool HttpClient::execJsonRequest(
    const QString& url, QString method, const QByteArray& reqBody, QByteArray& response)
{
    // The body may carry credentials: only its size reaches the log.
    qDebug() << "into HttpClient::execJsonRequest,url" << RedactedUrl(url)
             << "reqBody:" << reqBody.size() << "bytes";
    method = method.toUpper();
    if (!WebLink::IsWebAddress(QUrl(url))) {
        qWarning() << "HttpClient::execJsonRequest refused an address that is not http or https";
        return false;
    }
    QNetworkAccessManager manager;
    WatchCertificateErrors(manager);
    QNetworkRequest request = plainRequest(QUrl(url));
    QNetworkReply* reply = nullptr;
    if (method == QLatin1String("POST") || method == QLatin1String("PUT")) {
        if (!reqBody.isEmpty() || method == QLatin1String("PUT"))
            request.setHeader(
                QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        reply = method == QLatin1String("POST") ? manager.post(request, reqBody)
                                                : manager.put(request, reqBody);
    } else if (method == QLatin1String("GET")) {
        reply = manager.get(request);
    } else if (method == QLatin1String("DELETE")) {
        reply = manager.deleteResource(request);
    } else {
        return false;
    }
    AutoTimeOutEventLoop loop(reply);
    loop.setTimeOut(Timings::Instance().jsonInactivityCheckSec);
    loop.exec();
    if (loop.error() != 0) {
        qDebug() << "Failed to exec json request" << Redacted(loop.errorString(), QUrl(url));
        return false;
    }
    response = loop.m_body;
    return true;
}
