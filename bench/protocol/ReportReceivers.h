#pragma once

#include <QObject>

class DataManager;

// Stands for the panes on the GUI thread: each report of the data layer
// reaches it queued, as the panes' slots are reached.
class ReportReceivers : public QObject
{
    Q_OBJECT

public:
    // Connects the data layer's reports to the interface: its signals from
    // FileReady to WhiteboardHistoryReplaced, in the order they are declared.
    int ConnectReports(DataManager* data);

    quint64 received = 0;

public slots:
    void Received() { ++received; }
};
