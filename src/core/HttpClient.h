#pragma once

#include "core/MultipartBody.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class FileCommit;
class QEventLoop;
class ProfileSettings;
class QTemporaryFile;
class QNetworkAccessManager;

// Serves a single request per instance, so that attempts, time-outs and the
// reply's body never mix between callers. Callers on the GUI thread need the
// answer before they go on and are kept waiting in a local loop that holds
// user input back; the download worker cannot wait that way and passes
// syncFlag to be told of the end by signal instead.
//
// Only http and https addresses are fetched, and followed on a redirect; a
// download stops and fails once its body passes its byte cap, leaving no
// file behind. An attempt times out when no byte has moved for the
// time-out, however long its transfer runs.
//
// Retry rule: connection-level errors (codes 1 to 99) are final; every other
// error (HTTP 4xx/5xx and the like) is tried again up to the limit; a JSON
// POST is never sent twice. TLS peers are always verified.
//
// Threads: used on the thread that made it; no lock.
class HttpClient : public QObject
{
    Q_OBJECT

    QString LoggedUrl(const QUrl& url) const;

public:
    enum JobState
    {
        JobWaiting = 0,
        JobRunning = 1,
        JobFinished = 2,
        JobStopped = 3,
        JobFailed = 4 // its transfer failed for good; the file may be asked for again
    };
    enum RequestKind
    {
        KindGet = 1,
        KindPost = 2
    };
    enum ResultMode
    {
        ResultInReply = 1,
        ResultInFile = 2
    };

    // 0 in either argument selects the default (Timings: 3 attempts, 20000 ms).
    explicit HttpClient(int retryTimes = 0, int timeoutMs = 0);
    ~HttpClient() override;

    // GET (kind 1) or multipart POST (any other kind). A POST without a body
    // sends nothing.
    void Request(const QUrl& url, int kind, const MultipartBody* multiPart);
    void PostJson(const QUrl& url, const QString& json);
    // One JSON request (GET, POST, PUT or DELETE, any letter case) that waits
    // as long as bytes keep moving; the answer goes to `response`.
    static bool execJsonRequest(
        const QString& url, QString method, const QByteArray& reqBody, QByteArray& response);
    // Downloads into `relatePath` under the URL's last path segment. An
    // existing file of that name is removed first. The name shows the new
    // file only once its whole body is written: a download that fails, is
    // stopped or is killed midway leaves no file under it.
    void downloadFile(const QString& url, const QString& relatePath, bool syncFlag);
    void Stop();
    void Restart();
    // Sends through `manager` instead of a manager of its own (call it before
    // the first request): the download queue's jobs share one, and so one
    // connection thread. It must outlive this client.
    void ShareNetworkManager(QNetworkAccessManager* manager);
    // A courseware page (download type 2) marks once in the settings that
    // the classroom's own file host is configured.
    void JudgeDownloadOptimizeOrNot(ProfileSettings& settings) const;

    // What a blocking caller reads after Request or PostJson: null when the
    // request produced no usable answer (time-out, nothing sent); otherwise
    // a finished reply whose error() tells success.
    QNetworkReply* Reply() const { return m_pReply; }
    // The file a download writes, once downloadFile has chosen it.
    QString TargetPath() const { return m_strTargetPath; }
    // Its whole body is in and on its way under the target's name; it no
    // longer uses the network.
    bool Committing() const { return m_pCommit != nullptr; }

    int m_dwJobState = JobWaiting;
    int m_downloadType = 0;
    QUrl m_url;
    QString relatePath;
    QString m_strKey; // reports are made only for keyed transfers
    // The address itself holds a secret (a password in the path): log lines
    // show only its scheme and host.
    bool m_bSecretAddress = false;
    bool syncFlag = false;
    int m_dwRequestKind = 0;
    int m_dwResultMode = ResultInFile;
    int httpCurRetryTimes = 1;
    int httpRetryTimesThreshold;
    int m_dwTimeOutMs;
    int m_dwRefetchCount = 0; // times a consumer asked for the delivered file again
    // A download whose body grows past this many bytes fails (0: no cap on
    // the file); an answer kept in the reply fails past it, or past
    // ReplyBody::kDefaultCap when it is 0. No more than that, or a
    // download's stream buffer, is ever held in memory.
    qint64 m_dwMaxBytes = 0;
    // A whole body (by HTTP's account) that this finds wanting is not kept:
    // the download fails.
    std::function<bool(const QString& path)> m_fnBodyCheck;

signals:
    void downloadFinished(int type, const QString& key);
    void downloadFailed(int type, const QString& key);
    // A download's transfer is over (Committing() holds); its report follows.
    void transferDone();

private slots:
    void httpFinished();
    void httpReadyRead();
    void handleTimeOut();
    void OnMetaData();
    void OnAnswerBytes();
    void OnBytesMoved();
    void OnCommitted(bool committed);

private:
    void Begin(const QUrl& url, int kind);
    void MakeNewRequest();
    void OnAttemptFailed(QNetworkReply::NetworkError code);
    void FollowRedirect(const QUrl& target);
    void Complete();
    void Succeed();
    void Fail();
    void Wait();
    void CutOff();
    void EndWait();
    void DiscardReply();
    void ReleaseConnection();
    bool OpenTargetFile();
    QString CloseTargetFile();
    void DropTargetFile();
    bool CutShort() const;
    bool IsDownload() const;
    bool IsFinalError(QNetworkReply::NetworkError code) const;
    bool Refused(const QUrl& url, const char* what) const;
    bool OverCap(qint64 bytes) const;
    qint64 AnswerCap() const;

    QNetworkAccessManager* m_pManager = nullptr;
    bool m_bOwnsManager = true; // false once the manager is shared
    QPointer<QNetworkReply> m_pReply;
    QTemporaryFile* m_pFile = nullptr; // the body on its way, beside the target
    FileCommit* m_pCommit = nullptr; // the whole body on its way under the target's name
    QString m_strTargetPath;
    QByteArray m_body; // of a POST
    QByteArray m_contentType;
    bool m_bJson = false;
    int m_dwRedirects = 0;
    qint64 m_dwWritten = 0; // body bytes of the current attempt
    QTimer m_timeOutTimer;
    QEventLoop* m_pEventLoop = nullptr;
};
