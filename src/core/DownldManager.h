#pragma once

#include <QObject>

class Profile;
class QThread;

// The one download manager, on the "Download Manager" thread. Callers reach
// it only through its signals.
class DownldManager : public QObject
{
    Q_OBJECT

public:
    DownldManager(QThread* thread, Profile* profile);
    ~DownldManager() override;

signals:
    // Looks up the user's network operator on the download thread.
    void GetUserISPInfo();

private slots:
    void OnGetUserISPInfo();

private:
    QThread* m_pThread;
    Profile* m_pProfile;
};
