#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

// A fixed deadline would cut off large downloads on slow links, and a long
// one would leave a dead connection hanging; so this wait measures progress
// instead and gives up only when traffic has stopped. Checks run per
// period, so a stall is noticed within two periods at most.
//
// The loop owns the reply from construction on and closes it when destroyed.
// The answer is held in memory up to ReplyBody::kDefaultCap; a longer one
// fails the wait.
class AutoTimeOutEventLoop : public QEventLoop
{
    Q_OBJECT

public:
    explicit AutoTimeOutEventLoop(QNetworkReply* reply, QObject* parent = nullptr);
    ~AutoTimeOutEventLoop() override;

    int exec(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    void setTimeOut(int seconds) { m_dwTimeOutSec = seconds; }
    // 0 on success; the reply's error code, 4 after a time-out, or 5 when
    // the loop ended before the reply did.
    int error() const;
    QString errorString() const { return m_strErrString; }
    QNetworkReply* reply() const { return m_pReply; }
    bool timedOut() const { return m_bTimedOut; }

    QByteArray m_body; // the body of a reply that finished without error

signals:
    void downloadProgress(const QUrl& url, qlonglong received, qlonglong total);

protected:
    virtual void handleFinished(QNetworkReply* reply);
    virtual void setError(int code) { m_dwErrCode = code; }

private slots:
    void on_replyFinished();
    void on_replyError(QNetworkReply::NetworkError code);
    void on_timeOut();
    void on_downloadProgress(qint64 received, qint64 total);
    void on_uploadProgress(qint64 sent, qint64 total);
    void on_readyRead();

private:
    void CutOff();

    QNetworkReply* m_pReply;
    int m_dwErrCode = 0;
    QUrl m_url;
    QString m_strErrString;
    bool m_bTimedOut = false;
    int m_dwTimeOutSec;
    qint64 m_dwBytesReceived = 0;
    qint64 m_dwLastBytesReceived = -1;
    qint64 m_dwBytesSent = 0;
    qint64 m_dwLastBytesSent = -1;
    QTimer m_timer;
    bool m_bFinished = false;
};
