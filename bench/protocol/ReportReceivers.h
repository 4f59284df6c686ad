#pragma once

#include <QMap>
#include <QObject>

class DataManager;

// Stands for the panes on the GUI thread: it is connected to the data
// layer's reports the way the registry is (the connection's kind left to
// Qt), so each report reaches it as the panes' slots are reached.
class ReportReceivers : public QObject
{
    Q_OBJECT

public:
    // Connects the data layer's reports to the interface: its signals from
    // FileReady to WhiteboardHistoryReplaced, in the order they are declared.
    int ConnectReports(DataManager* data);

    quint64 received = 0;
    // Reports received, by the name of the signal that raised them.
    QMap<QByteArray, quint64> bySignal;

public slots:
    void Received();
};
