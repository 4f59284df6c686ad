#include "core/DownldManager.h"

#include "core/ChatImageUpload.h"
#include "core/ClassroomTypes.h"
#include "core/DeviceReport.h"
#include "core/HttpClient.h"
#include "core/IspLookup.h"
#include "core/LogRedaction.h"
#include "core/PictureBody.h"
#include "core/ProfileSettings.h"
#include "core/SafePaths.h"
#include "core/Timings.h"
#include "core/TrustedCertificates.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>

namespace {

bool isChatImage(int type)
{
    return type == DownloadTypeChatThumbnail || type == DownloadTypeChatImage;
}

} // namespace

DownldManager::DownldManager(QThread* thread, ProfileSettings* settings)
    : m_pThread(thread)
    , m_pSettings(settings)
{
    m_clock.start();
    qRegisterMetaType<DownloadElem>("DownloadElem");
    connect(this, &DownldManager::download, this, &DownldManager::OnDownLoad);
    connect(this, &DownldManager::AddToFinishQueue, this, &DownldManager::OnAddToFinishQueue);
    connect(this, &DownldManager::retryDownload, this, &DownldManager::OnRetryDownload);
    connect(this, &DownldManager::refreshDownload, this, &DownldManager::OnRefreshDownload);
    connect(this, &DownldManager::CleanUp, this, &DownldManager::OnCleanUp);
    connect(this, &DownldManager::ChatImageUpload, this, &DownldManager::OnChatImageUpload);
    connect(this, &DownldManager::DeviceInfoReport, this, &DownldManager::OnDeviceInfoReport);
    connect(this, &DownldManager::GetUserISPInfo, this, &DownldManager::OnGetUserISPInfo);
}

DownldManager::~DownldManager()
{
    ClearQueue();
    // Deleted as its own thread's deferred deletion: ending the event loop
    // here is what lets the Profile's wait for this thread finish.
    m_pThread->quit();
}

int DownldManager::GetDownloadingSize() const
{
    return int(std::count_if(m_queue.begin(), m_queue.end(),
        [](const HttpClient* job) { return job->m_dwJobState == HttpClient::JobRunning; }));
}

// Running jobs whose body is still coming and that hold a place: one whose
// body waits for the disk no longer holds one, so the disk's pace does not
// hold up the transfers behind it; nor does a slow one, up to the slow
// places, so a few slow addresses (a peer's, or a poor link) do not keep
// every other file waiting while their bytes trickle in.
int DownldManager::GetTransferringSize() const
{
    const Timings& timings = Timings::Instance();
    int transferring = 0;
    int slow = 0;
    for (const HttpClient* job : m_queue) {
        if (job->m_dwJobState != HttpClient::JobRunning || job->Committing())
            continue;
        ++transferring;
        slow += m_clock.elapsed() - m_hashStartedMs.value(job) >= timings.downloadSlowMs;
    }
    return transferring - qMin(slow, int(timings.downloadSlowPlaces));
}

bool DownldManager::CanStartAnother() const
{
    // Checked before the new job starts, so one more than the limit runs.
    return GetTransferringSize() <= Timings::Instance().downloadConcurrency;
}

// Qt opens so many connections to one host at most and keeps a further
// request waiting inside, where its silence would count against it: such a
// job waits in the queue instead, until a transfer to its host ends.
bool DownldManager::HostFull(const HttpClient* job) const
{
    constexpr int kConnectionsPerHost = 6;
    const auto sameHost = [job](const HttpClient* other) {
        return other->m_dwJobState == HttpClient::JobRunning && !other->Committing()
            && other->m_url.scheme() == job->m_url.scheme()
            && other->m_url.host() == job->m_url.host()
            && other->m_url.port() == job->m_url.port();
    };
    return std::count_if(m_queue.begin(), m_queue.end(), sameHost) >= kConnectionsPerHost;
}

bool DownldManager::IsDuplicate(const DownloadElem& elem) const
{
    // Chat pictures are fetched again whenever a row asks for them; a file
    // whose transfer failed may be asked for again too.
    if (isChatImage(elem.type))
        return false;
    const HttpClient* job = FindJob(elem.type, elem.key);
    return job && job->m_dwJobState != HttpClient::JobFailed;
}

// A new request for a file whose transfer failed replaces the failed job,
// so the queue keeps one job per file.
void DownldManager::DropFailedJob(const DownloadElem& elem)
{
    HttpClient* job = FindJob(elem.type, elem.key);
    if (!job || job->m_dwJobState != HttpClient::JobFailed)
        return;
    m_queue.removeOne(job);
    m_hashStartedMs.remove(job);
    job->disconnect(this);
    job->deleteLater(); // a caller may still be inside its failure report
}

HttpClient* DownldManager::FindJob(int type, const QString& key) const
{
    for (HttpClient* job : m_queue) {
        if (job->m_strKey == key && job->m_downloadType == type)
            return job;
    }
    return nullptr;
}

// The job whose signal is being handled. Several jobs may carry the same
// type and key (chat pictures): the first match would be the wrong one
// for all but the first, which would never leave "running". A direct call
// without a sending job takes the first running match.
HttpClient* DownldManager::ReportingJob(int type, const QString& key) const
{
    auto* sending = qobject_cast<HttpClient*>(sender());
    if (sending && m_queue.contains(sending))
        return sending;
    for (HttpClient* job : m_queue) {
        if (job->m_strKey == key && job->m_downloadType == type
            && job->m_dwJobState == HttpClient::JobRunning)
            return job;
    }
    return nullptr;
}

namespace {

// What one file of each kind may weigh. Picture addresses come from peers:
// an address that streams without end must not fill the disk. Courseware
// pages keep no cap of their own (the service's documents can be large).
qint64 ByteCap(int type)
{
    constexpr qint64 kMiB = 1024 * 1024;
    switch (type) {
    case DownloadTypeCourseware:
        return 0;
    case DownloadTypeServerConfig:
        return 1 * kMiB;
    case DownloadTypeUserAvatar:
    case DownloadTypeOwnAvatar:
    case DownloadTypeTeacherAvatar:
    case DownloadTypeChatThumbnail:
        return 5 * kMiB;
    default:
        return 20 * kMiB;
    }
}

} // namespace

HttpClient* DownldManager::MakeJob(const DownloadElem& elem)
{
    auto* job = new HttpClient(elem.retryTimes > 0 ? elem.retryTimes : 0, 0);
    job->m_strKey = elem.key;
    job->m_url = QUrl(elem.url);
    job->relatePath = elem.relatePath;
    job->m_downloadType = elem.type;
    job->m_dwMaxBytes = ByteCap(elem.type);
    if (isChatImage(elem.type))
        job->m_fnBodyCheck = PictureBody::LooksWhole;
    job->ShareNetworkManager(NetworkManager());
    connect(job, &HttpClient::downloadFinished, this, &DownldManager::OnDownloadFinished);
    connect(job, &HttpClient::downloadFailed, this, &DownldManager::OnDownloadFailed);
    connect(job, &HttpClient::transferDone, this, &DownldManager::ActiveDownloadQueue);
    m_queue.append(job);
    return job;
}

// Made on first use, so that it is made on the download thread. A manager of
// its own per job would start and stop a connection thread for every file.
QNetworkAccessManager* DownldManager::NetworkManager()
{
    if (!m_pNetwork) {
        m_pNetwork = new QNetworkAccessManager(this);
        WatchCertificateErrors(*m_pNetwork);
    }
    return m_pNetwork;
}

void DownldManager::StartJob(HttpClient* job)
{
    job->m_dwJobState = HttpClient::JobRunning;
    m_hashStartedMs.insert(job, m_clock.elapsed());
    // Once it has become slow, its place may go to the next file. A coarse
    // timer may fire before the job counts as slow, and nothing would look
    // again.
    QTimer::singleShot(Timings::Instance().downloadSlowMs + 1, Qt::PreciseTimer, this,
        &DownldManager::ActiveDownloadQueue);
    job->downloadFile(job->m_url.toString(), job->relatePath, true);
}

void DownldManager::OnDownLoad(const DownloadElem& elem)
{
    qDebug() << "OnDownLoad thread:" << QThread::currentThreadId() << ",key:" << elem.key;
    if (IsDuplicate(elem))
        return;
    DropFailedJob(elem);
    const bool start = CanStartAnother();
    HttpClient* job = MakeJob(elem);
    if (start && !HostFull(job))
        StartJob(job);
    qDebug() << "into  OnDownLoad, key:" << elem.key << ",and queue size:" << m_queue.size()
             << "_currDownloadingSize:" << GetDownloadingSize();
}

void DownldManager::ActiveDownloadQueue()
{
    // A copy: a job that fails at once reports (and may start another)
    // before StartJob returns.
    const QList<HttpClient*> jobs = m_queue;
    for (HttpClient* job : jobs) {
        if (!CanStartAnother())
            return;
        if (m_queue.contains(job) && job->m_dwJobState == HttpClient::JobWaiting
            && !HostFull(job)) {
            qDebug() << "into  OnDownloadFinished, add waiting elemt to queue and key:"
                     << job->m_strKey << ",and queue size:" << m_queue.size()
                     << "_currDownloadingSize:" << GetDownloadingSize()
                     << ",path:" << job->relatePath;
            StartJob(job);
        }
    }
}

void DownldManager::OnDownloadFinished(int type, const QString& key)
{
    qDebug() << "info DownldManager::OnDownloadFinished, queue list:" << m_queue.size()
             << ",key:" << key;
    HttpClient* job = ReportingJob(type, key);
    if (job && job->m_dwJobState == HttpClient::JobRunning)
        job->m_dwJobState = HttpClient::JobFinished;
    if (job && isChatImage(type))
        m_chatPictures.Trim(job->relatePath);
    ActiveDownloadQueue();
    emit FileReady(type, key);
}

void DownldManager::OnDownloadFailed(int type, const QString& key)
{
    // A job that failed for good frees its place, so a broken link can never
    // hold up the files behind it.
    qDebug() << "into DownldManager::OnDownloadFailed, type:" << type << ",key:" << key;
    if (HttpClient* job = ReportingJob(type, key))
        job->m_dwJobState = HttpClient::JobFailed;
    ActiveDownloadQueue();
    emit FileFailed(type, key);
}

void DownldManager::OnAddToFinishQueue(const DownloadElem& elem)
{
    qDebug() << "into DownldManager::OnAddToFinishQueue";
    if (IsDuplicate(elem))
        return;
    DropFailedJob(elem);
    MakeJob(elem)->m_dwJobState = HttpClient::JobFinished;
    emit FileReady(elem.type, elem.key);
    qDebug() << "into  OnAddToFinishQueue, key:" << elem.key
             << ",and queue size:" << m_queue.size();
}

void DownldManager::OnRetryDownload(int type, const QString& key)
{
    qDebug() << "into  DownldManager::OnRetryDownload, queue list size:" << m_queue.size()
             << ",key:" << key << ",GetDownloadingSize:" << GetDownloadingSize();
    HttpClient* job = FindJob(type, key);
    if (!job)
        return;
    // Counted per job: a file that keeps arriving unreadable is not fetched
    // without end.
    if (job->m_dwRefetchCount >= job->httpRetryTimesThreshold) {
        qDebug() << "into OnRetryDownload, key:httpCurRetryTimes" << job->m_dwRefetchCount
                 << "httpRetryTimesThreshold:" << job->httpRetryTimesThreshold;
        emit FileFailed(type, key);
        return;
    }
    ++job->m_dwRefetchCount;
    if (job->m_dwJobState == HttpClient::JobRunning)
        job->Stop();
    const QString path = QDir(job->relatePath).filePath(FileNameFromUrl(job->m_url));
    qDebug() << "into OnRetryDownload, _path:" << path;
    if (IsInsideFolder(job->relatePath, path))
        QFile::remove(path);
    job->m_dwJobState = HttpClient::JobWaiting;
    ActiveDownloadQueue();
    qDebug() << "exit  DownldManager::OnRetryDownload";
}

void DownldManager::OnRefreshDownload(int type, const QString& key)
{
    qDebug() << "into DownldManager::OnRefreshDownload";
    if (HttpClient* job = FindJob(type, key)) {
        job->m_dwRefetchCount = 0;
        OnRetryDownload(type, key);
    }
}

void DownldManager::stopDownload(const QString& key)
{
    for (HttpClient* job : m_queue) {
        if (job->m_strKey == key)
            job->Stop();
    }
}

void DownldManager::ClearQueue()
{
    const QList<HttpClient*> jobs = m_queue;
    m_queue.clear();
    m_hashStartedMs.clear();
    for (HttpClient* job : jobs) {
        job->disconnect(this);
        if (job->m_dwJobState == HttpClient::JobRunning)
            job->Stop();
        delete job;
    }
}

void DownldManager::OnCleanUp()
{
    qDebug() << "into DownldManager::OnCleanUp";
    ClearQueue();
    qDebug() << "aft call DownldManager::OnCleanUp, queue list size:" << m_queue.size();
}

void DownldManager::OnChatImageUpload(const QString& path, const QString& roomId, int userId)
{
    qDebug() << "into DownldManager::OnChatImageUpload,path:" << path;
    const ChatImageUpload::Result result
        = ChatImageUpload::Upload(m_pSettings->m_strChatMultiURL, path, roomId, userId);
    if (result.ok)
        emit UploadImageSuccess(result.fileName, result.imageId);
    else
        emit UploadImageFailed(path);
    qDebug() << "exit DownldManager::OnChatImageUpload,path:" << path;
}

void DownldManager::OnDeviceInfoReport(const QString& roomId, int userId)
{
    qDebug() << "into DownldManager::OnDeviceInfoReport";
    DeviceReport report;
    report.userId = QString::number(userId);
    report.roomId = roomId;
    report.soundCount = m_pSettings->m_dwSoundDeviceCount;
    report.micCount = m_pSettings->m_dwMicDeviceCount;
    report.userIp = m_pSettings->m_strUserIp;
    report.serverIp = m_pSettings->m_strServerIp;
    report.supplier = m_pSettings->m_strNetSupplier;
    report.location = m_pSettings->m_strLocation;
    const QByteArray json = report.ToJson();
    qDebug() << "OnDeviceInfoReport strJson:" << json;
    HttpClient client;
    client.PostJson(QUrl(m_pSettings->m_strLoginStatisticsUrl.get()), QString::fromUtf8(json));
    QNetworkReply* reply = client.Reply();
    if (!reply || reply->error() != QNetworkReply::NoError)
        qDebug() << "OnDeviceInfoReport error:" << ReplyErrorText(reply);
    else
        qDebug() << "OnDeviceInfoReport replay msg:" << reply->readAll();
}

void DownldManager::OnGetUserISPInfo()
{
    IspLookup::LookUp(*m_pSettings);
}
