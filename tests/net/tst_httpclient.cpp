/*
 * Runs HttpClient, its download path and AutoTimeOutEventLoop against servers on this machine and
 * checks what a caller gets back: the reply, the signals, the file on disk and the number of
 * requests made. Most cases plant a fault for one path in the shared classroom service, make a
 * request, then compare the outcome with the service's request log. HostileWebServer stands in
 * where bytes sent or a slow pace must be controlled, and ClosedEarlyManager where the reply
 * itself must be made up. The service, its faults and log, the Timings values and the file move
 * hook outlive a single case, so init() puts them back before each one. The TLS case has to run
 * last, because the certificate authority it adds stays trusted for the whole process.
 */
#include "HostileWebServer.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "core/AutoTimeOutEventLoop.h"
#include "core/FileCommit.h"
#include "core/HttpClient.h"
#include "core/PrivateFiles.h"
#include "core/ProfileSettings.h"
#include "core/Timings.h"
#include "core/TrustedCertificates.h"

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstring>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;
using nvclass::service::ServiceSettings;

namespace {

// Ends every reply as Qt ends one whose connection it saw closed before it
// read on: the head's length declared, the body given, no error either way.
class ClosedEarlyReply : public QNetworkReply
{
public:
    // The body and the declared length are independent, so a test can make them disagree in either
    // direction. Nothing is signalled from the constructor: the caller gets the pointer only after
    // it returns and has no slot connected yet.
    ClosedEarlyReply(const QNetworkRequest& request, const QByteArray& body, qint64 declared,
        const QByteArray& coding, QObject* parent)
        : QNetworkReply(parent)
        , m_body(body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        // A plain success status, so that the length is the only thing that can speak against the
        // body.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        setHeader(QNetworkRequest::ContentLengthHeader, declared);
        if (!coding.isEmpty())
            setRawHeader("Content-Encoding", coding);
        // Unbuffered sends reads straight to readData(), which leaves m_offset as the single
        // record of how far the body was read.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        // A zero timer fires on the next turn of the event loop, when the caller has had time to
        // connect. With this as its context it is dropped if the reply is deleted first.
        QTimer::singleShot(0, this, [this] {
            emit metaDataChanged();
            emit readyRead();
            // Set before finished() goes out, so that a slot asking isFinished() gets true.
            setFinished(true);
            emit finished();
        });
    }

    // QNetworkReply leaves abort() pure virtual, so it needs a body. There is no transfer to break
    // off, and the pending timer still ends the reply.
    void abort() override {}
    bool isSequential() const override { return true; }
    // The unread rest of the body, plus whatever QIODevice itself holds back, which the base class
    // has to be asked for.
    qint64 bytesAvailable() const override
    {
        return m_body.size() - m_offset + QIODevice::bytesAvailable();
    }

protected:
    // Hands out at most what is left: with 1000 bytes, 900 of them read and 4096 asked for, it
    // copies 100 and moves the offset to 1000. A further read copies nothing and returns 0.
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_body.size()) - m_offset);
        std::memcpy(data, m_body.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

// Answers requests without touching the network: QNetworkAccessManager passes each one through the
// virtual createRequest(), which here builds a ClosedEarlyReply whatever the operation or address.
class ClosedEarlyManager : public QNetworkAccessManager
{
public:
    // These three are read at the moment of a request, so set them before the download starts.
    QByteArray body;
    qint64 declared = 0;
    QByteArray coding;

protected:
    QNetworkReply* createRequest(
        Operation, const QNetworkRequest& request, QIODevice*) override
    {
        // The manager is the reply's parent, so a reply nobody deletes goes with it. The manager
        // must therefore outlive a client that still uses the reply.
        return new ClosedEarlyReply(request, body, declared, coding, this);
    }
};

} // namespace

// The web client against the local classroom service: which failures are
// tried again, time-outs, redirects, downloads and TLS.
class TestHttpClient : public QObject
{
    Q_OBJECT

    ClassroomService* m_service = nullptr;
    // One folder for the whole run, removed with the test object. Cases that list a folder's
    // contents need a subfolder of their own, or files left by another row would show up in the
    // listing.
    QTemporaryDir m_dir;

    // Needs the service to be started. The _data functions may use it too, since Qt Test runs them
    // after initTestCase().
    QString url(const QString& path) const { return m_service->urls().http(path); }

    // Counts the requests that reached the service, retries and followed redirects included. The
    // path must match exactly, and each match adds 1 as a bool turned int. init() empties the log,
    // so the count covers the current row only.
    int requestsTo(const QString& path) const
    {
        int count = 0;
        for (const auto& entry : m_service->requestLog().entries())
            count += entry.channel == QLatin1String("http") && entry.path == path;
        return count;
    }

    // Leaves the fault's remaining count at its default, under which three attempts in a row still
    // fail, as retryRule() shows. A case that wants a fault to pass after one request fills in an
    // HttpFault itself.
    void setFault(const QString& path, HttpFault::Kind kind, int status = 500)
    {
        HttpFault fault;
        fault.kind = kind;
        fault.status = status;
        m_service->httpFaults().set(path, fault);
    }

    // Port 0 lets the system choose a free port. Once the probe is closed nobody listens there, so
    // a connection is refused at once instead of running into a time-out.
    static QString closedPortUrl()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1/anything").arg(port);
    }

private slots:
    // The service is started once and shared, since only its faults and log need to be fresh for a
    // case.
    void initTestCase()
    {
        m_service = new ClassroomService;
        QString error;
        QVERIFY2(m_service->start(&error), qPrintable(error));
    }

    void cleanupTestCase() { delete m_service; }

    // Qt Test calls this before each data row as well as before each plain case, so rows of one
    // case cannot see each other's faults or requests.
    void init()
    {
        // Takes out the hook that aWholeBodyGoesIntoPlaceOffTheJobsThread() installs. Left in
        // place, it would hold up each later move for as long as ten seconds.
        FileCommit::SetMove(nullptr);
        // The client's own silence limit: a starved machine may keep the
        // service from answering for seconds. Cases of time-outs set theirs.
        Timings::Instance().Reset();
        m_service->httpFaults().clearAll();
        m_service->requestLog().clear();
    }

    // A courseware page marks, once, that the classroom's file host is
    // configured; other downloads and an unset host leave the mark alone.
    void aCoursewarePageMarksTheConfiguredFileHost_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("marked");
        QTest::newRow("page, host set") << 2 << QStringLiteral("files.example") << true;
        QTest::newRow("page, no host") << 2 << QString() << false;
        QTest::newRow("avatar, host set") << 1 << QStringLiteral("files.example") << false;
    }

    // Works on a local ProfileSettings and makes no request. The download type alone tells a page
    // (2) from an avatar (1), and the mark is read with load() because it is atomic.
    void aCoursewarePageMarksTheConfiguredFileHost()
    {
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(bool, marked);
        ProfileSettings settings;
        settings.m_strFileClassroomHost = host;
        HttpClient client;
        client.m_downloadType = type;
        client.JudgeDownloadOptimizeOrNot(settings);
        QCOMPARE(settings.m_bDownloadOptimized.load(), marked);
    }

    // A zero for either argument means the default: three attempts, and the time-out held in
    // Timings, 20000 ms after a reset. Non-zero arguments are taken as they are.
    void defaults()
    {
        Timings::Instance().Reset();
        HttpClient standard(0, 0);
        QCOMPARE(standard.httpRetryTimesThreshold, 3);
        QCOMPARE(standard.m_dwTimeOutMs, 20000);
        HttpClient single(1, 3000);
        QCOMPARE(single.httpRetryTimesThreshold, 1);
        QCOMPARE(single.m_dwTimeOutMs, 3000);
        Timings::Instance().httpTimeoutMs = 3000;
    }

    void retryRule_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("error");
        QTest::newRow("404 is tried to the limit")
            << 404 << 3 << int(QNetworkReply::ContentNotFoundError);
        QTest::newRow("500 is tried to the limit")
            << 500 << 3 << int(QNetworkReply::InternalServerError);
        QTest::newRow("503 is tried to the limit")
            << 503 << 3 << int(QNetworkReply::ServiceUnavailableError);
    }

    // Request() blocks until the last attempt is over, so the checks can follow directly.
    // ResultInReply keeps the final answer readable through Reply(). The expected three requests
    // are the default limit, so a fourth would fail the case as surely as a missing one.
    void retryRule()
    {
        QFETCH(int, status);
        QFETCH(int, attempts);
        QFETCH(int, error);
        const QString path = QStringLiteral("/api/schools");
        setFault(path, HttpFault::Kind::Status, status);
        HttpClient client;
        client.m_dwResultMode = HttpClient::ResultInReply;
        client.Request(QUrl(url(path)), HttpClient::KindGet, nullptr);
        QVERIFY(client.Reply());
        QCOMPARE(int(client.Reply()->error()), error);
        QCOMPARE(requestsTo(path), attempts);
    }

    void aGetThatSucceedsAfterAFailureKeepsTheAnswer()
    {
        const QString path = QStringLiteral("/narvi-mac.properties");
        HttpFault fault;
        fault.kind = HttpFault::Kind::Status;
        fault.status = 502;
        // The fault answers one request and is then used up, so the second attempt meets the real
        // file. That gives the two logged requests: one 502 and one success.
        fault.remaining = 1;
        m_service->httpFaults().set(path, fault);
        HttpClient client;
        client.m_dwResultMode = HttpClient::ResultInReply;
        client.Request(QUrl(url(path)), HttpClient::KindGet, nullptr);
        QVERIFY(client.Reply());
        QCOMPARE(client.Reply()->error(), QNetworkReply::NoError);
        QVERIFY(client.Reply()->readAll().contains("update.version"));
        QCOMPARE(requestsTo(path), 2);
    }

    // Three attempts would be allowed, but the counter stops at 1. It counts the first attempt
    // too, so 1 means that no retry followed. The counter is used here because no service is there
    // to log anything.
    void connectionRefusedIsFinal()
    {
        HttpClient client;
        client.m_dwResultMode = HttpClient::ResultInReply;
        client.Request(QUrl(closedPortUrl()), HttpClient::KindGet, nullptr);
        QVERIFY(client.Reply());
        QCOMPARE(client.Reply()->error(), QNetworkReply::ConnectionRefusedError);
        QCOMPARE(client.httpCurRetryTimes, 1);
    }

    // A 500 does not say whether the server acted on the request before it failed, so a repeat
    // could have its effect twice. The client has the default limit of three, and the single
    // logged request shows that PostJson() does not use it.
    void aJsonPostIsNeverSentTwice()
    {
        const QString path = QStringLiteral("/api/statistics/login");
        setFault(path, HttpFault::Kind::Status, 500);
        HttpClient client;
        client.PostJson(QUrl(url(path)), QStringLiteral("{\"userId\":\"1\"}"));
        QVERIFY(client.Reply());
        QCOMPARE(client.Reply()->error(), QNetworkReply::InternalServerError);
        QCOMPARE(requestsTo(path), 1);
    }

    // Unlike the JSON post, a form is sent up to the limit. The form must then yield its bytes
    // afresh for each attempt: comparing the first and last logged bodies would show an attempt
    // that went out empty or with a different boundary.
    void aMultipartPostIsTriedAgain()
    {
        const QString path = QStringLiteral("/api/upload/chat");
        setFault(path, HttpFault::Kind::Status, 500);
        MultipartBody form;
        form.AddText(QStringLiteral("form-data; name=\"roomId\" "), "r10001");
        HttpClient client;
        client.Request(QUrl(url(path)), HttpClient::KindPost, &form);
        QCOMPARE(requestsTo(path), 3);
        const auto entries = m_service->requestLog().entries();
        QCOMPARE(entries.last().body, entries.first().body); // the same bytes each time
        QCOMPARE(entries.last().parts.value(0).content, QByteArray("r10001"));
    }

    // A null body is normal for a GET but leaves a POST with nothing to send. The call returns
    // without a reply and without having contacted the service.
    void aPostWithoutBodySendsNothing()
    {
        HttpClient client;
        client.Request(
            QUrl(url(QStringLiteral("/api/upload/chat"))), HttpClient::KindPost, nullptr);
        QVERIFY(!client.Reply());
        QCOMPARE(requestsTo(QStringLiteral("/api/upload/chat")), 0);
    }

    // The client may try three times, so the single request comes from the time-out rule and not
    // from the limit. Under the Silence fault the service still logs the request, it just gives no
    // answer.
    void perAttemptTimeOutEndsABlockingWait()
    {
        const QString path = QStringLiteral("/api/schools");
        setFault(path, HttpFault::Kind::Silence);
        // Long enough for the request to reach the service on a loaded
        // machine.
        HttpClient client(3, 3000);
        client.m_dwResultMode = HttpClient::ResultInReply;
        client.Request(QUrl(url(path)), HttpClient::KindGet, nullptr);
        QVERIFY(!client.Reply()); // no usable answer
        QCOMPARE(requestsTo(path), 1); // a blocking request is not tried again on time-out
    }

    // Here a time-out does use up an attempt and starts the next: two attempts of 300 ms each are
    // over after some 600 ms, well inside the five seconds waited. Only then does the one failure
    // report come, carrying the download type and the key.
    void aManagedDownloadTimesOutPerAttemptThenFails()
    {
        const QString path = QStringLiteral("/static/avatar/avatar-2102.png");
        setFault(path, HttpFault::Kind::Silence);
        HttpClient job(2, 300);
        job.m_strKey = QStringLiteral("2102");
        job.m_downloadType = 1;
        QSignalSpy failed(&job, &HttpClient::downloadFailed);
        QSignalSpy finished(&job, &HttpClient::downloadFinished);
        // The last argument true makes the download run from the event loop and return at once, so
        // the result has to be waited for. With false the call blocks, and the signals have been
        // emitted by the time it returns.
        job.downloadFile(url(path), m_dir.filePath(QStringLiteral("timeout")), true);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.first(), QVariantList({ 1, QStringLiteral("2102") }));
        QVERIFY(finished.isEmpty());
        QCOMPARE(requestsTo(path), 2);
        QVERIFY(!QFile::exists(job.TargetPath())); // no partial file left behind
    }

    // The blocking counterpart of the managed time-out: the failure must already be in the spy
    // when downloadFile() returns, so there is no wait here.
    void aBlockingKeyedTimeOutIsReportedAsAFailure()
    {
        const QString path = QStringLiteral("/narvi-mac.properties");
        setFault(path, HttpFault::Kind::Silence);
        HttpClient client(1, 300);
        client.m_strKey = QStringLiteral("k");
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        QSignalSpy finished(&client, &HttpClient::downloadFinished);
        client.downloadFile(url(path), m_dir.filePath(QStringLiteral("keyed")), false);
        QCOMPARE(failed.size(), 1);
        QVERIFY(finished.isEmpty());
    }

    // The location is relative to the address asked for: from /static/page/moved.png,
    // ../avatar/teacher-3101.png leads to /static/avatar/teacher-3101.png. The file is still named
    // after the first address, moved.png, and decoding it as an image proves that the stale text
    // is gone.
    void downloadReplacesTheFileAndFollowsARelativeRedirect()
    {
        const QString folder = m_dir.filePath(QStringLiteral("redirect"));
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/moved.png");
        {
            // The inner block closes the file, and so flushes it, before the download replaces it.
            QFile stale(target);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale contents of an earlier run");
        }
        HttpFault fault;
        fault.kind = HttpFault::Kind::Redirect;
        fault.status = 302;
        fault.location = QStringLiteral("../avatar/teacher-3101.png");
        m_service->httpFaults().set(QStringLiteral("/static/page/moved.png"), fault);
        HttpClient client;
        client.m_strKey = QStringLiteral("page");
        QSignalSpy finished(&client, &HttpClient::downloadFinished);
        client.downloadFile(url(QStringLiteral("/static/page/moved.png")), folder, false);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(client.TargetPath(), target);
        QVERIFY(!QImage(target).isNull());
        QCOMPARE(requestsTo(QStringLiteral("/static/avatar/teacher-3101.png")), 1);
    }

    // Picture addresses come from peers: only http and https are fetched,
    // and a redirect to any other scheme is not followed. The download fails
    // through its failure report and nothing reaches the folder.
    void onlyWebAddressesAreFetched_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("redirectTo"); // empty: no redirect
        QTest::newRow("a local file") << "file:///etc/passwd" << QString();
        QTest::newRow("a bare path") << "/proc/self/environ" << QString();
        QTest::newRow("a device") << "/dev/zero" << QString();
        QTest::newRow("data") << "data:text/plain;base64,c2VjcmV0" << QString();
        QTest::newRow("ftp") << "ftp://127.0.0.1:1/passwd" << QString();
        // The redirect rows start from an address the client does accept, so it is the second
        // address that has to be turned down. Each uses its own path.
        QTest::newRow("redirect to a local file")
            << url(QStringLiteral("/static/chat/chat-r1-slide.png")) << "file:///etc/passwd";
        QTest::newRow("redirect to data")
            << url(QStringLiteral("/static/chat/chat-r2-slide.png")) << "data:text/plain,c2VjcmV0";
        QTest::newRow("redirect to ftp")
            << url(QStringLiteral("/static/chat/chat-r3-slide.png")) << "ftp://127.0.0.1:1/passwd";
    }

    void onlyWebAddressesAreFetched()
    {
        QFETCH(QString, address);
        QFETCH(QString, redirectTo);
        // Faults are looked up by path alone, so the full address is cut down to its path here and
        // again when the requests are counted.
        if (!redirectTo.isEmpty()) {
            HttpFault fault;
            fault.kind = HttpFault::Kind::Redirect;
            fault.status = 302;
            fault.location = redirectTo;
            m_service->httpFaults().set(QUrl(address).path(), fault);
        }
        // An address contains slashes and cannot name a folder, so its hash does, which keeps the
        // rows apart.
        const QString folder
            = m_dir.filePath(QStringLiteral("schemes/") + QString::number(qHash(address)));
        HttpClient client;
        client.m_strKey = QStringLiteral("picture");
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        QSignalSpy finished(&client, &HttpClient::downloadFinished);
        client.downloadFile(address, folder, false);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(finished.size(), 0);
        // Hidden and system files are listed too, so a temporary file left under another name
        // would also be noticed. A folder that was never created lists as empty as well.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        // An address turned down at the start makes no request. In the redirect rows the service
        // is asked once: the refusal is final although three attempts are allowed.
        QCOMPARE(requestsTo(QUrl(address).path()), redirectTo.isEmpty() ? 0 : 1);
    }

    // A download stops once its body passes its cap, whether the length is
    // declared (it fails before the body) or the body has no end (it fails
    // at the cap, never writing past it); the partial file goes.
    void aBodyPastTheCapFails_data()
    {
        QTest::addColumn<qint64>("streamBytes");
        // Zero asks the service for a stream with no declared length and no end. Any other value
        // is the length it declares.
        QTest::newRow("no length, no end") << qint64(0);
        QTest::newRow("1 GiB declared") << qint64(1) * 1024 * 1024 * 1024;
    }

    void aBodyPastTheCapFails()
    {
        QFETCH(qint64, streamBytes);
        const QString path = QStringLiteral("/static/chat/chat-stream-slide.png");
        HttpFault fault;
        fault.kind = HttpFault::Kind::Stream;
        // With chunks of 64 KiB and no pause between them, the endless body reaches the 1 MiB cap
        // after 16 chunks, so the case ends quickly.
        fault.chunkBytes = 64 * 1024;
        fault.intervalMs = 0;
        fault.streamBytes = streamBytes;
        m_service->httpFaults().set(path, fault);
        const QString folder = m_dir.filePath(QStringLiteral("capped-%1").arg(streamBytes));
        nvclass::test::LogCapture log;
        HttpClient client;
        client.m_strKey = QStringLiteral("stream");
        client.m_dwMaxBytes = 1024 * 1024;
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        client.downloadFile(url(path), folder, false);
        QCOMPARE(failed.size(), 1);
        // The log line ties the failure to the cap. Without it, a dropped connection or a time-out
        // would pass the case too.
        QVERIFY(log.contains(QStringLiteral("passes the cap of 1048576 bytes")));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // Qt's network thread reads as fast as a peer sends. Whatever the build
    // and the machine, a body without a length and without an end fails at
    // its cap with no more than the cap and a small buffer taken in: the
    // server counts what it managed to send.
    void anEndlessBodyFailsAtItsCapWithLittleTakenIn_data()
    {
        QTest::addColumn<bool>("download");
        QTest::newRow("a download, streamed to its file") << true;
        QTest::newRow("an answer kept in the reply") << false;
    }

    void anEndlessBodyFailsAtItsCapWithLittleTakenIn()
    {
        QFETCH(bool, download);
        constexpr qint64 kCap = 4 * 1024 * 1024;
        // The client's read buffer, the kernel's socket buffers on both
        // sides and the server's own: a few MiB at most. Without a read
        // buffer size the network thread takes hundreds.
        constexpr qint64 kSlack = 12 * 1024 * 1024;
        nvclass::test::HostileWebServer web;
        web.serveEndless(QStringLiteral("/zero.png"));
        QVERIFY(web.start());
        nvclass::test::LogCapture log;
        // A single attempt, because bytesSent() is compared with one cap: a second transfer would
        // add its own bytes to the sum.
        HttpClient client(1, 0);
        client.m_strKey = QStringLiteral("endless");
        client.m_dwMaxBytes = kCap;
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        const QString folder = m_dir.filePath(QStringLiteral("endless-%1").arg(download));
        if (download) {
            client.downloadFile(web.url(QStringLiteral("/zero.png")), folder, false);
        } else {
            client.m_dwResultMode = HttpClient::ResultInReply;
            client.Request(QUrl(web.url(QStringLiteral("/zero.png"))), HttpClient::KindGet, nullptr);
            // Even in the mode that keeps the answer in the reply, a body past its cap leaves no
            // reply, so a caller cannot mistake the first part for the whole.
            QVERIFY(!client.Reply());
        }
        QCOMPARE(failed.size(), 1);
        QVERIFY(log.contains(QStringLiteral("passes the cap of 4194304 bytes")));
        // The bound is 4 MiB of cap plus 12 MiB of slack, 16 MiB in all. Bytes sent are counted at
        // the server because the client's own count would not show what the network thread had
        // read ahead.
        const qint64 sent = web.bytesSent(QStringLiteral("/zero.png"));
        QVERIFY2(sent <= kCap + kSlack, qPrintable(QStringLiteral("%1 bytes taken in").arg(sent)));
        if (download)
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // A slow link that never falls silent is never cut off, however long
    // its transfer takes; the first attempt brings the whole body.
    void aSlowTransferIsNotCutWhileBytesArrive()
    {
        QByteArray body(96 * 1024, '\0');
        // The pattern runs through all 256 byte values before it repeats, so a byte lost or
        // doubled shifts what follows and shows in the comparison.
        for (int i = 0; i < body.size(); ++i)
            body[i] = char(i * 7);
        nvclass::test::HostileWebServer web;
        // 96 chunks, one every 30 ms: some 3 s, twice the silence allowed.
        web.serveTrickle(QStringLiteral("/slow.png"), body, 1024, 30);
        QVERIFY(web.start());
        // One attempt only, so a transfer cut short could not be hidden by a second one that
        // succeeds.
        HttpClient job(1, 1500);
        job.m_strKey = QStringLiteral("slow");
        QSignalSpy finished(&job, &HttpClient::downloadFinished);
        QElapsedTimer clock;
        clock.start();
        job.downloadFile(web.url(QStringLiteral("/slow.png")), m_dir.filePath(QStringLiteral("slow")), false);
        QCOMPARE(finished.size(), 1);
        // Checks the case itself: had the body arrived within 1500 ms, a limit on the whole
        // transfer would have gone unnoticed.
        QVERIFY2(clock.elapsed() > 1500, "the transfer ended before it could outlast the time-out");
        QCOMPARE(web.requests(QStringLiteral("/slow.png")), 1);
        QFile file(job.TargetPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }

    // Clients sharing a cache folder take a file that exists for a whole one,
    // and so does this client after a crash: the name shows nothing while the
    // body is on its way, only a whole body ever takes it, and an ending
    // midway leaves nothing behind in the folder.
    void aDownloadTakesItsNameOnlyWhenWhole_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the whole body arrives") << QStringLiteral("whole");
        QTest::newRow("the connection drops mid-body") << QStringLiteral("cut");
        QTest::newRow("the attempt times out mid-body") << QStringLiteral("timeout");
        QTest::newRow("stopped mid-body") << QStringLiteral("stop");
        QTest::newRow("the name is taken by a folder mid-body") << QStringLiteral("taken");
    }

    void aDownloadTakesItsNameOnlyWhenWhole()
    {
        QFETCH(QString, ending);
        const QString path = QStringLiteral("/static/avatar/avatar-2102.png");
        // Fetches the true body before the fault is planted. It serves for the final comparison
        // and for working out chunk sizes that fit it.
        HttpClient reference;
        reference.m_dwResultMode = HttpClient::ResultInReply;
        reference.Request(QUrl(url(path)), HttpClient::KindGet, nullptr);
        QVERIFY(reference.Reply());
        const QByteArray body = reference.Reply()->readAll();
        QVERIFY(body.size() > 600);

        HttpFault fault;
        fault.kind = HttpFault::Kind::Trickle;
        // Splits the body into six chunks or fewer. For 1200 bytes a chunk is 201: five full ones
        // make 1005 and the last brings 195. At 200 ms apart this leaves about a second in which
        // to act mid-body.
        fault.chunkBytes = body.size() / 6 + 1;
        fault.intervalMs = 200;
        // Zero means no cut. In the example of 1200 bytes the connection drops after 600, within
        // the third chunk.
        fault.cutAfterBytes = ending == QLatin1String("cut") ? body.size() / 2 : 0;
        if (ending == QLatin1String("timeout")) {
            // Silence between two chunks ends the attempt, once the first
            // chunk has come.
            fault.intervalMs = 3000;
            // Must be set before the job is created: its time-out argument of 0 makes it take the
            // value from Timings.
            Timings::Instance().httpTimeoutMs = 1000;
        }
        m_service->httpFaults().set(path, fault);

        const QString folder = m_dir.filePath(QStringLiteral("whole-") + ending);
        HttpClient job(1, 0);
        job.m_strKey = QStringLiteral("2102");
        job.m_downloadType = 1;
        QSignalSpy finished(&job, &HttpClient::downloadFinished);
        QSignalSpy failed(&job, &HttpClient::downloadFailed);
        // Managed, since the test has to step in while the body is still arriving.
        job.downloadFile(url(path), folder, true);
        QVERIFY(job.Reply());
        QSignalSpy arriving(job.Reply(), &QNetworkReply::readyRead);
        // The first readyRead shows that part of the body is here, and the next chunks are still
        // to come. The checks and the interruptions below depend on being at that point.
        QVERIFY(arriving.wait());
        const QString target = job.TargetPath();
        QVERIFY2(!QFileInfo::exists(target), "a part of the body is under the file's name");

        if (ending == QLatin1String("stop"))
            job.Stop();
        // The inner folder keeps the one at the target from being empty, so the finished file
        // cannot simply take its place. The failure then comes from the move, after the whole body
        // has arrived.
        if (ending == QLatin1String("taken"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        if (ending == QLatin1String("whole")) {
            QVERIFY(finished.wait());
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
                QStringList { QStringLiteral("avatar-2102.png") });
            return;
        }
        // For a stopped job nothing is waited for: the folder is checked right after Stop()
        // returns, so the partial file has to be gone by then.
        if (ending != QLatin1String("stop")) {
            QVERIFY(failed.wait());
            QCOMPARE(failed.first(), QVariantList({ 1, QStringLiteral("2102") }));
        }
        QVERIFY(finished.isEmpty());
        // Asks for a file rather than for existence, since in the "taken" row a folder of that
        // name is there and stays.
        QVERIFY(!QFileInfo(target).isFile());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }

    // A body that ends before its declared length is never kept, also when
    // Qt reports the transfer ended well.
    void aBodyShortOfItsLengthIsNotKept_data()
    {
        // The body is 1000 bytes in all rows, so the declared length decides: 1000 fits, 2000 is
        // short by half and 900 is overrun.
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QByteArray>("coding");
        QTest::addColumn<bool>("kept");
        QTest::newRow("its whole length") << qint64(1000) << QByteArray() << true;
        QTest::newRow("half its length") << qint64(2000) << QByteArray() << false;
        QTest::newRow("more than its length") << qint64(900) << QByteArray() << false;
        // With a content coding the header gives the length as sent, while the client reads the
        // inflated bytes. 300 declared against 1000 read is therefore no mismatch.
        QTest::newRow("inflated from a shorter body") << qint64(300) << QByteArray("gzip") << true;
    }

    void aBodyShortOfItsLengthIsNotKept()
    {
        QFETCH(qint64, declared);
        QFETCH(QByteArray, coding);
        QFETCH(bool, kept);
        // Declared before the job, so it is destroyed after it, as the job uses the manager and
        // the replies it owns.
        ClosedEarlyManager manager;
        manager.body = QByteArray(1000, 'x');
        manager.declared = declared;
        manager.coding = coding;
        const QString folder = m_dir.filePath(QStringLiteral("short-%1%2")
                                                  .arg(declared)
                                                  .arg(QString::fromLatin1(coding)));
        HttpClient job(0, 0);
        job.m_strKey = QStringLiteral("short");
        job.m_downloadType = 1;
        // Has to come before downloadFile(). From then on requests end in the made-up reply, and
        // the address below is never contacted.
        job.ShareNetworkManager(&manager);
        QSignalSpy finished(&job, &HttpClient::downloadFinished);
        QSignalSpy failed(&job, &HttpClient::downloadFailed);
        job.downloadFile(QStringLiteral("http://127.0.0.1:9/page.png"), folder, true);
        // Waits for whichever report comes. The next check then tells which it was, so a wrong
        // outcome fails at once instead of running into a time-out.
        QTRY_COMPARE(finished.size() + failed.size(), 1);
        QCOMPARE(finished.size(), int(kept));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
            kept ? QStringList { QStringLiteral("page.png") } : QStringList());
    }

    // The whole body is on disk before it takes its name, and the wait for
    // the disk holds neither: while the move into place is held, the name
    // is still free, nothing is reported, and the job's thread answers
    // other requests. A job stopped or gone meanwhile reports nothing; its
    // body, whole by then, still takes the name.
    void aWholeBodyGoesIntoPlaceOffTheJobsThread_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("the job waits") << QStringLiteral("wait");
        QTest::newRow("the job is stopped") << QStringLiteral("stop");
        QTest::newRow("the job is deleted") << QStringLiteral("delete");
    }

    void aWholeBodyGoesIntoPlaceOffTheJobsThread()
    {
        QFETCH(QString, meanwhile);
        // Lets the test stop the move halfway: entered tells the test that the move has begun,
        // release lets it go on, and mover records the thread it runs on.
        struct Gate
        {
            QSemaphore entered;
            QSemaphore release;
            QAtomicPointer<QThread> mover;
        };
        // Shared with the hook, which stays installed after this function and may be running on
        // another thread when a failed check returns early. A gate on the stack would then be gone
        // under it.
        const auto gate = std::make_shared<Gate>();
        FileCommit::SetMove([gate](const QString& temporary, const QString& target) {
            // Stored before entered is released, so the thread is known once the test sees the
            // semaphore.
            gate->mover = QThread::currentThread();
            gate->entered.release();
            // Bounded, so that a move made on the job's own thread fails
            // the test instead of hanging it.
            gate->release.tryAcquire(1, 10000);
            return PrivateFiles::MoveIntoPlace(temporary, target);
        });
        const QString path = QStringLiteral("/static/avatar/avatar-2103.png");
        const QString folder = m_dir.filePath(QStringLiteral("held-") + meanwhile);
        // On the heap, because one row deletes the job while its file is still being moved. The
        // spies below keep their counts after that.
        auto* job = new HttpClient(1, 0);
        job->m_strKey = QStringLiteral("2103");
        job->m_downloadType = 1;
        QSignalSpy finished(job, &HttpClient::downloadFinished);
        QSignalSpy failed(job, &HttpClient::downloadFailed);
        job->downloadFile(url(path), folder, true);
        // Read now, as the job may no longer exist when the file is checked.
        const QString target = job->TargetPath();
        // Processes events while waiting, which the download needs to make progress on this
        // thread.
        QTRY_VERIFY(gate->entered.available() > 0);
        QVERIFY(gate->mover.loadAcquire() != QThread::currentThread());
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(finished.isEmpty());

        // A second request from the same thread, made while the move is held: that it is answered
        // shows the thread is free. It also supplies the bytes to compare with. It has to finish
        // within the ten seconds the hook waits.
        HttpClient other;
        other.m_dwResultMode = HttpClient::ResultInReply;
        other.Request(QUrl(url(path)), HttpClient::KindGet, nullptr);
        QVERIFY(other.Reply());
        const QByteArray body = other.Reply()->readAll();
        QVERIFY(body.size() > 600);
        QVERIFY(!QFileInfo::exists(target));

        if (meanwhile == QLatin1String("stop"))
            job->Stop();
        if (meanwhile == QLatin1String("delete"))
            delete job;
        // Released only after the stop or delete, so that in those rows the move is sure to end
        // later than the job's part in it.
        gate->release.release();
        // Only a job left alone reports its end. In the other rows the file's appearance is the
        // only sign that the move is over.
        if (meanwhile == QLatin1String("wait"))
            QVERIFY(finished.wait());
        else
            QTRY_VERIFY(QFileInfo::exists(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList { QStringLiteral("avatar-2103.png") });
        // Delivers reports still queued from the other thread, so that one sent by mistake after a
        // stop or delete would be counted below.
        QCoreApplication::processEvents();
        QCOMPARE(finished.size(), meanwhile == QLatin1String("wait") ? 1 : 0);
        QVERIFY(failed.isEmpty());
        if (meanwhile != QLatin1String("delete"))
            delete job;
    }

    // The location loop.png resolves to the very address that sent it. Four redirects are followed
    // after the first request, which makes five requests. The failure is final: three attempts of
    // five would have logged 15.
    void aRedirectLoopIsCapped()
    {
        Timings::Instance().httpMaxRedirects = 4;
        HttpFault fault;
        fault.kind = HttpFault::Kind::Redirect;
        fault.status = 301;
        fault.location = QStringLiteral("loop.png");
        m_service->httpFaults().set(QStringLiteral("/static/loop.png"), fault);
        HttpClient client;
        client.m_strKey = QStringLiteral("loop");
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        client.downloadFile(
            url(QStringLiteral("/static/loop.png")), m_dir.filePath(QStringLiteral("loop")), false);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(requestsTo(QStringLiteral("/static/loop.png")), 5);
        QVERIFY(!QFile::exists(client.TargetPath()));
        Timings::Instance().httpMaxRedirects = 10;
    }

    // The name is the part after the last slash, taken before decoding. In ..%2F..%2Fevil.png the
    // encoded slashes become underscores, giving .._.._evil.png, one plain name. %2E%2E decodes to
    // the parent folder and is no name at all, just like an empty last part.
    void downloadFileNamesStayInTheirFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("plain") << "/static/avatar/avatar-2102.png"
                               << "avatar-2102.png";
        QTest::newRow("encoded separators") << "/static/avatar/..%2F..%2Fevil.png"
                                            << ".._.._evil.png";
        QTest::newRow("encoded dot-dot") << "/static/avatar/%2E%2E"
                                         << "";
        QTest::newRow("folder only") << "/static/avatar/"
                                     << "";
    }

    void downloadFileNamesStayInTheirFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        const QString folder = m_dir.filePath(QStringLiteral("names"));
        HttpClient client;
        client.m_strKey = QStringLiteral("name");
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        // Whether the service has such a file does not matter: the target path can be read after a
        // failed download too.
        client.downloadFile(url(path), folder, false);
        if (fileName.isEmpty()) {
            QCOMPARE(failed.size(), 1); // nothing to name the file after: reported, not stuck
            QVERIFY(client.TargetPath().isEmpty());
        } else {
            QCOMPARE(client.TargetPath(), folder + QLatin1Char('/') + fileName);
        }
    }

    void aFolderThatCannotBeUsedFailsTheDownload_data()
    {
        QTest::addColumn<QString>("folder");
        // The case creates blocker as a plain file, so no folder can be made below it.
        QTest::newRow("below a plain file") << QStringLiteral("blocker/sub");
        // An unset cache path turns avatar folders into bare relative names.
        QTest::newRow("relative") << QStringLiteral("user_avatar_2102");
    }

    void aFolderThatCannotBeUsedFailsTheDownload()
    {
        QFETCH(QString, folder);
        const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Only the first row is made absolute. The relative one has to reach the client as it
        // stands.
        const QString target
            = folder.startsWith(QLatin1String("blocker")) ? m_dir.filePath(folder) : folder;
        const QString cwd = QDir::currentPath();
        // A relative folder would be created below the current directory, so that is moved into
        // the temporary folder, where the checks can look for it.
        QDir::setCurrent(m_dir.path());
        HttpClient client;
        client.m_strKey = QStringLiteral("blocked");
        QSignalSpy failed(&client, &HttpClient::downloadFailed);
        client.downloadFile(url(QStringLiteral("/static/avatar/avatar-2102.png")), target, false);
        // Put back before the first check: a failing QCOMPARE returns from the function and would
        // leave the later cases in the wrong directory. The blocking download is over by now.
        QDir::setCurrent(cwd);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("user_avatar_2102"))));
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("avatar-2102.png"))));
    }

    void jsonRequestMethods_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("sent");
        QTest::newRow("post in any case") << "post" << true;
        QTest::newRow("GET") << "GET" << true;
        QTest::newRow("patch is not offered") << "patch" << false;
    }

    // Sent and successful are two things here. "post" is accepted in lower case and reaches the
    // service, but this path gives only a GET a good answer, so the call returns false. "patch" is
    // turned down before any request is made.
    void jsonRequestMethods()
    {
        QFETCH(QString, method);
        QFETCH(bool, sent);
        QByteArray response;
        const bool ok = HttpClient::execJsonRequest(
            url(QStringLiteral("/narvi-mac.properties")), method, QByteArray("{}"), response);
        QCOMPARE(requestsTo(QStringLiteral("/narvi-mac.properties")), sent ? 1 : 0);
        QCOMPARE(ok, sent && method.toUpper() == QLatin1String("GET"));
    }

    // A silent reply is given up at the second check of its period, not
    // before and not later: the first check always counts as progress. The
    // checks are counted by their log lines, so the bound holds however late
    // a loaded machine fires the timer.
    void inactivityLoopGivesUpAtTheSecondSilentCheck_data()
    {
        QTest::addColumn<QString>("waiter");
        QTest::newRow("a loop with its own period") << "own";
        QTest::newRow("a loop with the default period") << "default";
        QTest::newRow("the JSON GET request") << "GET";
        QTest::newRow("the JSON POST request, its body sent at once") << "POST";
    }

    void inactivityLoopGivesUpAtTheSecondSilentCheck()
    {
        QFETCH(QString, waiter);
        const QString path = QStringLiteral("/api/schools");
        setFault(path, HttpFault::Kind::Silence);
        const bool ownPeriod = waiter == QLatin1String("own");
        // For the loop with its own period the default is set to 30 seconds. If setTimeOut(1) had
        // no effect, the case would run for about a minute instead of two seconds.
        Timings::Instance().inactivityCheckSec = ownPeriod ? 30 : 1;
        // The JSON requests have a period setting of their own, separate from the loop's default.
        Timings::Instance().jsonInactivityCheckSec = 1;
        nvclass::test::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        if (ownPeriod || waiter == QLatin1String("default")) {
            QNetworkAccessManager manager;
            // The loop is given a request already under way. exec() then blocks until the reply
            // ends or the loop gives it up, and error() and errorString() tell which.
            AutoTimeOutEventLoop loop(manager.get(QNetworkRequest(QUrl(url(path)))));
            if (ownPeriod)
                loop.setTimeOut(1);
            loop.exec();
            QCOMPARE(loop.error(), int(QNetworkReply::TimeoutError));
            QCOMPARE(loop.errorString(),
                QStringLiteral("Event loop time out, can not get response from network reply"));
        } else {
            QByteArray response;
            QVERIFY(!HttpClient::execJsonRequest(url(path), waiter, "{\"a\":1}", response));
        }
        // The checks fall at about one and two seconds. A count of 1 would mean giving up too
        // early, 3 too late.
        QCOMPARE(nvclass::test::LogCapture::count(QStringLiteral("network status check")), 2);
        QVERIFY(nvclass::test::LogCapture::contains(
            QStringLiteral("[sync]Xml rpc event loop time out")));
        QVERIFY(clock.elapsed() >= 1900); // two periods, less the coarse timer's slack
    }

    void inactivityLoopWaitsForATrickle()
    {
        // 64 KiB at 4 KiB every 300 ms takes about 5 s: far longer than the
        // 1-second check period, yet it never stalls for a whole period.
        const QString path = QStringLiteral("/static/media/m1.mp3");
        HttpFault fault;
        fault.kind = HttpFault::Kind::Trickle;
        // 64 KiB in chunks of 4 KiB are 16 chunks, and 16 times 300 ms is 4.8 s. Each one-second
        // check finds about three new chunks, so no check sees a silent period.
        fault.chunkBytes = 4096;
        fault.intervalMs = 300;
        m_service->httpFaults().set(path, fault);
        QNetworkAccessManager manager;
        AutoTimeOutEventLoop loop(manager.get(QNetworkRequest(QUrl(url(path)))));
        loop.setTimeOut(1);
        loop.exec();
        QCOMPARE(loop.error(), 0);
        // The loop gathers the body in m_body as it arrives. The full 65536 bytes show that
        // nothing was dropped between two checks.
        QCOMPARE(loop.m_body.size(), 64 * 1024);
    }

    // A reply that ends with an error ends the loop by itself, with no time-out involved. The
    // error and its text are passed on, and m_body stays empty, so there is nothing a caller could
    // take for the answer.
    void inactivityLoopReports404()
    {
        const QString path = QStringLiteral("/api/schools");
        setFault(path, HttpFault::Kind::Status, 404);
        QNetworkAccessManager manager;
        AutoTimeOutEventLoop loop(manager.get(QNetworkRequest(QUrl(url(path)))));
        loop.exec();
        QCOMPARE(loop.error(), int(QNetworkReply::ContentNotFoundError));
        QVERIFY(!loop.errorString().isEmpty());
        QVERIFY(loop.m_body.isEmpty());
    }

    // Last: trusting the test CA changes the process-wide TLS configuration.
    void tlsPeersAreVerified()
    {
        // Given a certificate and its key, the second service hands out https addresses. It has
        // its own faults and its own request log, apart from those of m_service.
        ServiceSettings settings;
        settings.certificatePath
            = nvclass::test::TestsDir() + QStringLiteral("/service/data/service.pem");
        settings.privateKeyPath
            = nvclass::test::TestsDir() + QStringLiteral("/service/data/service.key");
        ClassroomService secure(settings);
        QString error;
        QVERIFY2(secure.start(&error), qPrintable(error));
        const QUrl file(secure.urls().http(QStringLiteral("/narvi-mac.properties")));
        QCOMPARE(file.scheme(), QStringLiteral("https"));

        // Has to run before the CA is added, since that cannot be undone for this process. A
        // failed handshake is final like a refused connection: one attempt of the three allowed.
        HttpClient unknownCa;
        unknownCa.m_dwResultMode = HttpClient::ResultInReply;
        unknownCa.Request(file, HttpClient::KindGet, nullptr);
        QVERIFY(unknownCa.Reply());
        QCOMPARE(unknownCa.Reply()->error(), QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(unknownCa.httpCurRetryTimes, 1);

        QVERIFY(AddTrustedCaFile(
            nvclass::test::TestsDir() + QStringLiteral("/service/data/test-ca.pem")));
        // The same address and mode as before. Only the added CA differs, so the success is due to
        // it.
        HttpClient trusted;
        trusted.m_dwResultMode = HttpClient::ResultInReply;
        trusted.Request(file, HttpClient::KindGet, nullptr);
        QVERIFY(trusted.Reply());
        QCOMPARE(trusted.Reply()->error(), QNetworkReply::NoError);

        // A redirect from https to plain http is refused.
        HttpFault fault;
        fault.kind = HttpFault::Kind::Redirect;
        fault.status = 302;
        // url() belongs to the plain service, so this is an http address for a file that exists
        // there and would be delivered if the client followed.
        fault.location = url(QStringLiteral("/narvi-mac.properties"));
        secure.httpFaults().set(QStringLiteral("/static/down.png"), fault);
        HttpClient downgraded;
        downgraded.m_strKey = QStringLiteral("down");
        QSignalSpy failed(&downgraded, &HttpClient::downloadFailed);
        downgraded.downloadFile(secure.urls().http(QStringLiteral("/static/down.png")),
            m_dir.filePath(QStringLiteral("tls")), false);
        QCOMPARE(failed.size(), 1);
        // Asks the log of the plain service, the target of the redirect. The https requests above
        // went to the other service and are not in it, so zero means that the redirect was not
        // followed.
        QCOMPARE(requestsTo(QStringLiteral("/narvi-mac.properties")), 0);
    }
};

NVCLASS_TEST_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
