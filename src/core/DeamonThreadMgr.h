#pragma once

#include <QObject>

class QThread;

// The idle worker of the "Daemon Manager" thread. The main window asks it to
// clean up with every lesson; it has nothing to do yet.
class DeamonThreadMgr : public QObject
{
    Q_OBJECT

public:
    explicit DeamonThreadMgr(QThread* thread);
    ~DeamonThreadMgr() override;

signals:
    void DeviceInfoGet();
    void Cleanup();

public slots:
    void OnDeviceInfoGet();
    void OnCleanup();

private:
    QThread* m_pThread;
};
