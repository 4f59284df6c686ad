#pragma once

#include <QHostInfo>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class DataManagerPrivate;
class ProfileSettings;
class WebSockClient;

// The network test before the first room entry: it measures the delay of
// every classroom server address the configuration lists (one short-lived
// probe WebSocket per address, echoed by the service's echo server) and
// points the join, media-key and classroom WebSocket addresses at the
// fastest one. Every way the test ends emits Finished().
//
// A configuration on secure addresses keeps its host names (their
// certificates name the host, not an address); only a plain configuration,
// such as the local service's, is re-pointed at the chosen address.
//
// Threads: lives on the "Profile Manager" thread with the DataManager.
class NetworkTest : public QObject
{
    Q_OBJECT

public:
    struct DfWindow
    {
        int delay = 0; // ms, the last measured delay
        int tryTimes = 0; // answered probes
    };

    NetworkTest(ProfileSettings* settings, DataManagerPrivate* lesson, QObject* parent = nullptr);

    // One step of the test (the next address, or the end).
    void OnSocketDfCalReq();
    // The echo of a probe (message 97); ignored unless a test runs.
    void OnSocketDfCalRes(const QJsonObject& message);
    // Sends the probe on the probe socket.
    void OnSendDfRequest();

    QVector<DfWindow> Windows() const { return m_dfWindows; }
    int CurrentIndex() const { return m_dwDfWindowCurIndex; }
    // The host of the secure classroom addresses (a deployment value).
    static QString ClassroomHost();
    // `url` with the classroom host replaced by a chosen server `address`
    // ("host" or "host:port"), for plain addresses only.
    static QString RepointedToNode(const QString& url, const QString& address);

signals:
    void Finished();
    // A step of the test for the loading page.
    void LoadingMessage(const QString& text);

private slots:
    void GetDefaultAppIp(const QHostInfo& info);

private:
    void CreateDfWebSocket(const QString& address);
    void OnDfCalTimeout();
    void Finish();
    void ChooseBestNetwork();
    void CloseProbe();
    QStringList ServerList() const;

    ProfileSettings* m_pSettings;
    DataManagerPrivate* m_pLesson;
    QVector<DfWindow> m_dfWindows; // one per listed address
    int m_dwDfWindowCurIndex = 0;
    QString m_strLocation; // the address under test
    QTimer m_dfTimer;
    QPointer<WebSockClient> m_pProbe;
    bool m_bLookingUp = false;
    bool m_bRunning = false; // from the first step to Finished()
};
