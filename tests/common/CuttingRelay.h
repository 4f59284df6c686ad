#pragma once

#include <QObject>
#include <QTcpServer>

// Passes connections on 127.0.0.1 on to a port of its own host, but ends the
// first `cut` it takes before a byte passes, as a server does with a client
// that said nothing within its time. Lives on the thread that makes it.
class CuttingRelay : public QObject
{
    Q_OBJECT

public:
    CuttingRelay(quint16 target, int cut, QObject* parent = nullptr);

    bool listen();
    QString Url() const;
    int cutSoFar() const { return m_nCutSoFar; }

private:
    void Accept();
    void Pass(class QTcpSocket* client);

    QTcpServer m_server;
    quint16 m_dwTarget;
    int m_nCut;
    int m_nCutSoFar = 0;
};
