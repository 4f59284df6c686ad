#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The description of the machine, audio hardware, network and client that
// the service keeps for each lesson entry (and shows the teacher).
struct DeviceReport
{
    QString userId;
    QString roomId;
    int soundCount = 1;
    int micCount = 1;
    QString userIp;
    QString serverIp;
    QString supplier;
    QString location;

    // Compact JSON in the service's layout; an unknown address reads "unknow".
    QByteArray ToJson() const;

    // The client's own version and the day it was built.
    static QString SoftwareVersion();
    static QDate BuildDate();
};
