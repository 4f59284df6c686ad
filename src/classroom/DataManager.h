#pragma once

#include <QObject>

class Profile;
class QThread;

// The data model and protocol hub of one lesson. Lives on the
// "Profile Manager" thread; the interface asks it for work through its
// signals, which it connects to its own slots.
class DataManager : public QObject
{
    Q_OBJECT

public:
    DataManager(QThread* thread, Profile* profile);
    ~DataManager() override;

    // Start-up steps called on the GUI thread. The server configuration
    // download and the version check are not wired to the service yet: the
    // first does nothing and the second reports no update.
    void DownloadServConfig();
    int VersionCheck();

public slots:
    void OnEnterRoom();

private:
    QThread* m_pThread;
    Profile* m_pProfile;
};
