#pragma once

#include "core/DownloadElem.h"
#include "core/PictureCache.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class HttpClient;
class ProfileSettings;
class QNetworkAccessManager;
class QThread;

// The one download manager, on the "Download Manager" thread. Callers reach
// it only through its signals, so every change of the queue happens on that
// thread. It keeps one web client per transfer, all sending through one
// network access manager, runs a bounded number of transfers at a time (a
// transfer that has run long gives its place to the next file, up to a
// number of such slow ones) and reports every finished or failed file with
// FileReady/FileFailed, which the
// Nexus passes on to the panes on the GUI thread. It also carries out the
// chat image upload, the device report and the network operator look-up, so
// neither the interface nor the classroom thread waits for them.
class DownldManager : public QObject
{
    Q_OBJECT

public:
    DownldManager(QThread* thread, ProfileSettings* settings);
    ~DownldManager() override;

    int GetDownloadingSize() const;
    int GetQueueSize() const { return m_queue.size(); }
    void stopDownload(const QString& key);

signals:
    // Requests, each queued onto the download thread.
    void download(const DownloadElem& elem);
    void AddToFinishQueue(const DownloadElem& elem);
    void retryDownload(int type, const QString& key);
    void refreshDownload(int type, const QString& key);
    void CleanUp();
    // The lesson's room and the own user id travel with the request: the
    // upload and the report name them.
    void ChatImageUpload(const QString& path, const QString& roomId, int userId);
    void DeviceInfoReport(const QString& roomId, int userId);
    void GetUserISPInfo();

    // Results.
    void FileReady(int type, const QString& key);
    void FileFailed(int type, const QString& key);
    void UploadImageSuccess(const QString& fileName, const QString& imageId);
    void UploadImageFailed(const QString& path);
    // A transfer's progress and a transfer's error text. Nothing emits them:
    // the results above say how a transfer ends.
    void progressChange(int type, qlonglong done, qlonglong total);
    void downloadError(int type, const QString& error);

public slots:
    void OnAddToFinishQueue(const DownloadElem& elem);
    void OnDownLoad(const DownloadElem& elem);
    void OnRetryDownload(int type, const QString& key);
    void OnRefreshDownload(int type, const QString& key);
    void OnChatImageUpload(const QString& path, const QString& roomId, int userId);
    void OnDownloadFinished(int type, const QString& key);
    void OnDownloadFailed(int type, const QString& key);
    void OnCleanUp();
    void OnDeviceInfoReport(const QString& roomId, int userId);
    void OnGetUserISPInfo();

private:
    bool IsDuplicate(const DownloadElem& elem) const;
    void DropFailedJob(const DownloadElem& elem);
    HttpClient* MakeJob(const DownloadElem& elem);
    QNetworkAccessManager* NetworkManager();
    HttpClient* FindJob(int type, const QString& key) const;
    HttpClient* ReportingJob(int type, const QString& key) const;
    void StartJob(HttpClient* job);
    void ActiveDownloadQueue();
    int GetTransferringSize() const;
    bool CanStartAnother() const;
    bool HostFull(const HttpClient* job) const;
    void ClearQueue();

    QThread* m_pThread;
    ProfileSettings* m_pSettings;
    QList<HttpClient*> m_queue; // owned; finished jobs stay until clean-up
    QNetworkAccessManager* m_pNetwork = nullptr; // a child, made on the download thread
    PictureCache m_chatPictures; // trimmed whenever a chat picture lands
    QElapsedTimer m_clock;
    QHash<const HttpClient*, qint64> m_hashStartedMs; // running jobs, by m_clock
};
