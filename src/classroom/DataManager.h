#pragma once

#include "classroom/DataManagerPrivate.h"

#include <QObject>

class Profile;
class QSettings;
class QThread;

// The data model and protocol hub of one lesson. Lives on the
// "Profile Manager" thread; the interface asks it for work through its
// signals, which it connects to its own slots.
class DataManager : public QObject, public DataManagerPrivate
{
    Q_OBJECT

public:
    DataManager(QThread* thread, Profile* profile);
    ~DataManager() override;

    // Server configuration, called on the GUI thread: queue its download,
    // check and read it when it arrives, or read the backup of an earlier run.
    void DownloadServConfig();
    void OnDownloadServConfigSuccess();
    void ServConfigRead(QSettings* settings);
    void ReadServConfigBackup();
    // Whether a newer client is published (1) or not (0); waits for the
    // description file on the calling thread.
    int VersionCheck();

    // Makes the own avatar available as a file (reported with FileReady).
    int DownloadOwnAvatar();
    // Whether leaving now should offer the lesson feedback dialog.
    bool CheckIfNeedUserFeedback();
    bool CheckCourseCommentExitOrNotByUid();

    // Replaces `target` by a copy of `source`.
    static bool copyFileToPath(const QString& source, const QString& target, bool overwrite);

signals:
    // A file a pane waits for is ready without a download.
    void FileReady(int type, const QString& key);
    // The downloaded server configuration was accepted and read.
    void ServConfigAccepted();

public slots:
    void OnEnterRoom();

private:
    QString DataFolder() const;

    QThread* m_pThread;
    Profile* m_pProfile;
};
