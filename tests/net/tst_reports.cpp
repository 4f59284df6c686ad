/*
 * Checks the requests that carry a chat picture, a device report and an operator look-up, and how
 * their replies are read. Parsers and the multipart body are tested directly with fixed input, and
 * RawCapture shows the exact bytes of an upload. Other tests start a full client and watch its
 * signals, the profile or the service's log. One service serves the whole class, while a test that
 * needs a client releases the Nexus singleton and starts a new one: Starting, then StartThreads,
 * then the managers.
 */
#include "TestEnv.h"

#include "ClassroomService.h"
#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ChatImageUpload.h"
#include "core/DeviceReport.h"
#include "core/DownldManager.h"
#include "core/IspLookup.h"
#include "core/MultipartBody.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

using nvclass::service::ClassroomService;
using nvclass::service::HttpFault;

namespace {

// Accepts one HTTP request, keeps its bytes and answers with `reply`.
class RawCapture : public QObject
{
public:
    // Port 0 lets the system pick a free port, which url() then reports. The server lives on the
    // test's thread and answers only while that thread handles events, so an upload called from
    // the test has to keep them running while it waits.
    explicit RawCapture(const QByteArray& reply)
        : m_reply(reply)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        });
    }

    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }

    // Grows with each piece that arrives and is never cleared, so an instance serves a single
    // request.
    QByteArray request;

private:
    // Runs for each piece that arrives, as TCP may split a request anywhere. Nothing is answered
    // until the header's end and then the announced body are in: with the header ending at 200 and
    // a length of 50, that takes 254 bytes, the 4 being the line breaks that close the header.
    void onData(QTcpSocket* socket)
    {
        request += socket->readAll();
        const int headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Header names may come in any letter case, so the search runs on a lower-case copy, while
        // the request keeps its original bytes for the test. 15 is the length of
        // "content-length:".
        const QByteArray headers = request.left(headerEnd).toLower();
        const int at = headers.indexOf("content-length:");
        const int length
            = headers.mid(at + 15, headers.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        if (request.size() < headerEnd + 4 + length)
            return;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(m_reply.size()) + "\r\nConnection: close\r\n\r\n" + m_reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_reply;
};

} // namespace

// What the download thread sends about the user: the chat picture upload,
// the device report and the network operator look-up.
class TestReports : public QObject
{
    Q_OBJECT

    ClassroomService* m_service = nullptr;
    QTemporaryDir m_dir;

    QString picture(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(path, "PNG");
        return path;
    }

private slots:
    void initTestCase()
    {
        // The settings file and both service addresses are in place before the first client
        // starts, so the clients of all tests work with the temporary directory and the local
        // service.
        SetUserDefaultsFile(m_dir.filePath(QStringLiteral("defaults.ini")));
        m_service = new ClassroomService;
        QVERIFY(m_service->start());
        qputenv("NVCLASS_CLASSROOM_URL", m_service->urls().httpBase().toUtf8());
        qputenv("NVCLASS_IP_LOOKUP_URL", m_service->urls().httpBase().toUtf8());
    }

    // A client may still have threads that talk to the service, so the singleton goes first.
    void cleanupTestCase()
    {
        Nexus::ReleaseInstance();
        delete m_service;
    }

    void uploadBodyIsByteExact()
    {
        RawCapture capture(
            R"({"returncode":"SUCCESS","data":[{"imageId":"i1","fileName":"shot.PNG"}]})");
        const QString path = picture(QStringLiteral("shot.PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        const ChatImageUpload::Result result = ChatImageUpload::Upload(
            capture.url(QStringLiteral("/upload")), path, QStringLiteral("r10001"), 2102);
        QVERIFY(result.ok);
        QCOMPARE(result.fileName, QStringLiteral("shot.PNG"));
        QCOMPARE(result.imageId, QStringLiteral("i1"));

        const QByteArray& raw = capture.request;
        const int bodyStart = raw.indexOf("\r\n\r\n") + 4;
        const QByteArray headers = raw.left(bodyStart);
        // 10 is the length of the searched text. When it isn't found, indexOf gives -1 and the
        // position becomes 9, which the next check refuses.
        const int at = headers.indexOf("boundary=\"") + 10;
        QVERIFY(at > 10);
        const QByteArray boundary = headers.mid(at, headers.indexOf('"', at) - at);
        // The boundary is taken from the request's own header, as it may differ from run to run.
        // The odd spacing counts: two blanks after the file part's "Content-Disposition:", a blank
        // before the line break in the file and roomId parts, none in the userId part. The parts
        // come as file, roomId, userId, and the last boundary ends in two more dashes. The
        // upper-case suffix of shot.PNG still gives image/png.
        const QByteArray expected = "--" + boundary
            + "\r\n"
              "Content-Type: image/png\r\n"
              "Content-Disposition:  form-data; name=\"file\"; filename=\"shot.PNG\" \r\n\r\n"
            + contents
            + "\r\n"
              "--"
            + boundary
            + "\r\n"
              "Content-Disposition: form-data; name=\"roomId\" \r\n\r\n"
              "r10001\r\n"
              "--"
            + boundary
            + "\r\n"
              "Content-Disposition: form-data; name=\"userId\"\r\n\r\n"
              "2102\r\n"
              "--"
            + boundary + "--\r\n";
        QCOMPARE(raw.mid(bodyStart), expected);
        QVERIFY(headers.startsWith("POST /upload HTTP/1.1\r\n"));
    }

    void fileContentTypes_data()
    {
        // Letter case doesn't matter, and gif is expected as application/gif. The type becomes
        // part of a header line, so a suffix with a line break or a blank gives the general type
        // instead of being passed on.
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "png"
                             << "image/png";
        QTest::newRow("JPG in capitals") << "JPG"
                                         << "image/jpeg";
        QTest::newRow("jpeg") << "jpeg"
                              << "image/jpeg";
        QTest::newRow("gif") << "gif"
                             << "application/gif";
        QTest::newRow("a line break in the suffix") << "png\r\nX-Injected: 1"
                                                    << "application/octet-stream";
        QTest::newRow("a blank in the suffix") << "tar gz"
                                               << "application/octet-stream";
    }

    // A name with a quote or a line break stays inside its quotes, and the
    // part's headers stay two lines.
    void fileNamesStayQuoted_data()
    {
        // In these rows the quote and the line-break characters are escaped, as %22, %0D and %0A,
        // while blanks and Chinese characters stay as they are.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("quoted");
        QTest::newRow("plain") << "板书 1.png" << QByteArray("板书 1.png");
        QTest::newRow("quote") << "a\"b.png" << QByteArray("a%22b.png");
        QTest::newRow("header injection") << "x.png\" \r\nX-Injected: 1\r\n\r\n"
                                          << QByteArray("x.png%22 %0D%0AX-Injected: 1%0D%0A%0D%0A");
    }

    void fileNamesStayQuoted()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, quoted);
        QCOMPARE(MultipartBody::QuotedFileName(fileName), quoted);

        // The file is really created under the awkward name, which needs a file system that allows
        // quotes and line breaks in names.
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PNG");
        file.close();
        MultipartBody body;
        body.AddFile(path);
        const QByteArray bytes = body.Bytes();
        // Skips the boundary line, then cuts at the blank line, which leaves the part's headers.
        // Content-Type and Content-Disposition make two lines; a raw line break in the name would
        // add more.
        const QByteArray partHeaders = bytes.mid(bytes.indexOf("\r\n") + 2);
        const QList<QByteArray> lines
            = partHeaders.left(partHeaders.indexOf("\r\n\r\n")).split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.last().endsWith("filename=\"" + quoted + "\" "));
        QVERIFY(!bytes.contains("\r\nX-Injected"));
    }

    void fileContentTypes()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, type);
        QCOMPARE(MultipartBody::FileContentType(suffix), type);
    }

    void uploadReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("imageId");
        // The first entry's id is taken and the later one ignored: a, not b.
        QTest::newRow("success") << QByteArray(
            R"({"returncode":"SUCCESS","data":[{"imageId":"a","fileName":"f"},{"imageId":"b"}]})")
                                 << true << "a";
        // The code has to be the text SUCCESS in capitals; neither lower case nor a number will
        // do.
        QTest::newRow("lower-case success")
            << QByteArray(R"({"returncode":"success","data":[{"imageId":"a"}]})") << false << "";
        QTest::newRow("numeric code")
            << QByteArray(R"({"returncode":0,"data":[{"imageId":"a"}]})") << false << "";
        QTest::newRow("data is an object")
            << QByteArray(R"({"returncode":"SUCCESS","data":{"imageId":"a"}})") << false << "";
        QTest::newRow("empty data")
            << QByteArray(R"({"returncode":"SUCCESS","data":[]})") << false << "";
        // An id that isn't text reads as empty but doesn't refuse the reply: ok stays true.
        QTest::newRow("numeric image id")
            << QByteArray(R"({"returncode":"SUCCESS","data":[{"imageId":7,"fileName":"f"}]})")
            << true << "";
        QTest::newRow("array") << QByteArray("[1,2]") << false << "";
        QTest::newRow("not JSON") << QByteArray("<html>") << false << "";
    }

    void uploadReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, imageId);
        const ChatImageUpload::Result result = ChatImageUpload::ParseReply(reply);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.imageId, imageId);
    }

    void uploadThroughTheDownloadThread()
    {
        // The old singleton is dropped first, so that no profile or thread of an earlier test is
        // reused.
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Profile* profile = Nexus::GetProfile();
        profile->StartThreads();
        profile->m_strChatMultiURL = m_service->urls().http(QStringLiteral("/api/upload/chat"));
        DownldManager* downloads = profile->GetDownldManager();
        QSignalSpy uploaded(downloads, &DownldManager::UploadImageSuccess);
        QSignalSpy refused(downloads, &DownldManager::UploadImageFailed);
        const QString path = picture(QStringLiteral("board.png"));
        // The request is itself a signal of the download manager: emitting it hands the job over,
        // and the outcome comes back as one of the two spied signals. The upload address is put
        // into the profile beforehand.
        emit downloads->ChatImageUpload(path, QStringLiteral("r10001"), 2102);
        QVERIFY(uploaded.wait(10000));
        QCOMPARE(uploaded.first().at(0).toString(), QStringLiteral("board.png"));
        QVERIFY(!uploaded.first().at(1).toString().isEmpty());

        profile->m_strChatMultiURL = m_service->urls().http(QStringLiteral("/no/such/upload"));
        emit downloads->ChatImageUpload(path, QStringLiteral("r10001"), 2102);
        QVERIFY(refused.wait(10000)); // the chat pane learns that it failed
        // A failure reports the full path, while the success above reports the bare file name.
        QCOMPARE(refused.first().first().toString(), path);
    }

    void deviceReportLayout()
    {
        // Both addresses and the location are left unset to show the defaults: the addresses read
        // "unknow" and the location comes out empty.
        DeviceReport report;
        report.userId = QStringLiteral("2102");
        report.roomId = QStringLiteral("r10001");
        report.soundCount = 2;
        report.micCount = 1;
        report.supplier = QStringLiteral("电信");
        const QJsonObject json = QJsonDocument::fromJson(report.ToJson()).object();
        QCOMPARE(json.value("userId").toString(), QStringLiteral("2102"));
        QCOMPARE(json.value("device").toObject().value("type").toString(), QStringLiteral("pc"));
        QCOMPARE(
            json.value("device").toObject().value("system").toString(), QSysInfo::kernelType());
        QVERIFY(!json.value("device").toObject().value("systemVersion").toString().isEmpty());
        // -1 is the fallback for a missing or non-numeric value, so a lost count can't pass for a
        // real one. The next check wants a JSON number, not text.
        QCOMPARE(json.value("hardware").toObject().value("soundCount").toInt(-1), 2);
        QVERIFY(json.value("hardware").toObject().value("micCount").isDouble());
        const QJsonObject network = json.value("network").toObject();
        QCOMPARE(network.value("userIp").toString(), QStringLiteral("unknow"));
        QCOMPARE(network.value("serverIp").toString(), QStringLiteral("unknow"));
        QCOMPARE(network.value("supplier").toString(), QStringLiteral("电信"));
        QCOMPARE(network.value("location").toString(), QString());
        QCOMPARE(json.value("software").toObject().value("version").toString(),
            QStringLiteral("v2.0.3.7"));
        QVERIFY(QDate::fromString(json.value("software").toObject().value("buildDate").toString(),
            QStringLiteral("yyyyMMdd"))
                    .isValid());
    }

    void lookUpThenReport()
    {
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Profile* profile = Nexus::GetProfile();
        profile->StartThreads();
        profile->m_strLoginStatisticsUrl
            = m_service->urls().http(QStringLiteral("/api/statistics/login"));
        DownldManager* downloads = profile->GetDownldManager();
        emit downloads->GetUserISPInfo();
        QTRY_VERIFY_WITH_TIMEOUT(!profile->m_strUserIp.get().isEmpty(), 10000);
        QCOMPARE(profile->m_strUserIp.get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!profile->m_strNetSupplier.get().isEmpty());

        // Drops the look-up's own entries, so that the first entry seen afterwards is the report.
        m_service->requestLog().clear();
        emit downloads->DeviceInfoReport(QStringLiteral("r10001"), 2102);
        QTRY_VERIFY_WITH_TIMEOUT(!m_service->requestLog().entries().isEmpty(), 10000);
        const auto sent = m_service->requestLog().entries().first();
        QCOMPARE(sent.path, QStringLiteral("/api/statistics/login"));
        QCOMPARE(sent.contentType, QStringLiteral("application/json"));
        const QJsonObject json = QJsonDocument::fromJson(sent.body).object();
        QCOMPARE(json.value("roomId").toString(), QStringLiteral("r10001"));
        QCOMPARE(json.value("network").toObject().value("userIp").toString(),
            QStringLiteral("127.0.0.1"));
    }

    // The data layer's own look-up answers on the caller's thread with the
    // reply's summary, and stores what it learnt as the download thread's
    // look-up does; a failed one answers empty and keeps the values.
    void lookUpOnTheCallersThread_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("answered") << false;
        QTest::newRow("HTTP error") << true;
        QTest::newRow("malformed") << true;
    }

    void lookUpOnTheCallersThread()
    {
        QFETCH(bool, fails);
        const QString path = QStringLiteral("/service/getIpInfo.php");
        if (fails) {
            HttpFault fault;
            fault.kind = QTest::currentDataTag() == QByteArray("malformed")
                ? HttpFault::Kind::Malformed
                : HttpFault::Kind::Status;
            m_service->httpFaults().set(path, fault);
        }
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        Profile* profile = Nexus::GetProfile();
        profile->StartThreads();
        // A known value set beforehand shows that a failed look-up leaves it alone and a good one
        // replaces it.
        profile->m_strUserIp = QStringLiteral("unknow");
        const QString summary = profile->GetDataManager()->GetUserISPInfo();
        // Cleared before the checks: a failed check returns at once, and the service shared by the
        // class would keep the fault for the next test.
        m_service->httpFaults().clear(path);
        if (fails) {
            QVERIFY(summary.isEmpty());
            QCOMPARE(profile->m_strUserIp.get(), QStringLiteral("unknow"));
            return;
        }
        QCOMPARE(profile->m_strUserIp.get(), QStringLiteral("127.0.0.1"));
        QVERIFY(!profile->m_strNetSupplier.get().isEmpty());
        // Location and operator are joined without a separator; the address has a blank before it.
        QCOMPARE(summary,
            profile->m_strLocation.get() + profile->m_strNetSupplier.get()
                + QStringLiteral(" 127.0.0.1"));
    }

    void lookUpReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("city");
        QTest::addColumn<bool>("hasIp");
        // In these rows ok follows the code, which must be the number 0: a missing code isn't
        // taken for 0, nor is the text "0". Missing fields don't refuse the reply, and an ip that
        // isn't text counts as absent.
        QTest::newRow("complete") << QByteArray(
            R"({"code":0,"data":{"city":"上海","isp":"电信","ip":"1.2.3.4"}})")
                                  << true << "上海" << true;
        QTest::newRow("city only")
            << QByteArray(R"({"code":0,"data":{"city":"北京"}})") << true << "北京" << false;
        QTest::newRow("no code") << QByteArray(R"({"data":{"city":"x"}})") << false << "" << false;
        QTest::newRow("code as text")
            << QByteArray(R"({"code":"0","data":{"city":"x"}})") << false << "" << false;
        QTest::newRow("code 1") << QByteArray(R"({"code":1,"data":{"city":"x"}})") << false << ""
                                << false;
        QTest::newRow("ip as number")
            << QByteArray(R"({"code":0,"data":{"ip":1234}})") << true << "" << false;
        QTest::newRow("not JSON") << QByteArray("oops") << false << "" << false;
    }

    void lookUpReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, ok);
        QFETCH(QString, city);
        QFETCH(bool, hasIp);
        const IspLookup::Result result = IspLookup::ParseReply(reply);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.city, city);
        QCOMPARE(result.hasIp, hasIp);
    }
};

NVCLASS_TEST_MAIN(TestReports)
#include "tst_reports.moc"
