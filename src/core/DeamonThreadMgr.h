#pragma once

#include <QObject>

class Profile;
class QThread;

// The idle worker of the "Daemon Manager" thread. The main window asks it to
// clean up with every lesson; it has nothing to do yet.
class DeamonThreadMgr : public QObject
{
    Q_OBJECT

public:
    DeamonThreadMgr(QThread* thread, Profile* owner);
    ~DeamonThreadMgr() override;

signals:
    void DeviceInfoGet();
    void Cleanup();

public slots:
    void OnDeviceInfoGet();
    void OnCleanup();

private:
    Profile* m_pProfile;
    QThread* m_pThread;
};
