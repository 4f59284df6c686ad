// What the log says when the client refuses a service's certificate. The
// fixtures in data/ are a test CA (tls-ca.pem, trusted through
// NVCLASS_EXTRA_CA_FILE as a self-hosted deployment would) and two
// certificates it signed: one for the host "wrong-host.invalid" and one for
// 127.0.0.1 that expired on 2021-01-01; the CA's key was thrown away. The
// certificate of tests/service/data is signed by a CA this test never
// trusts.

#include "LogCapture.h"
#include "TestEnv.h"

#include "ClassroomService.h"
#include "core/HttpClient.h"
#include "core/TrustedCertificates.h"

using nvclass::service::ClassroomService;
using nvclass::service::ServiceSettings;
using nvclass::test::LogCapture;

// Each data row starts its own service on the row's certificate, sends it one request through
// HttpClient and checks the outcome twice: the reply's error, which is the same for all rows, and
// the log, which must name the reason. The CA added in initTestCase serves the whole run, so it
// has to be trusted before the first row.
class TestTlsDiagnostics : public QObject
{
    Q_OBJECT

    static QString fixture(const QString& name)
    {
        return nvclass::test::TestsDir() + QStringLiteral("/net/data/") + name;
    }

private slots:
    void initTestCase()
    {
        // Has to be in place before the CA is added, or the line looked for below would be written
        // uncaught. It looks unused because contains is called on the class.
        LogCapture log;
        qputenv("NVCLASS_EXTRA_CA_FILE", fixture(QStringLiteral("tls-ca.pem")).toUtf8());
        AddTrustedCaFromEnvironment();
        QVERIFY(
            LogCapture::contains(QStringLiteral("AddTrustedCaFile, trusting 1 certificate(s)")));
    }

    void eachRefusalIsLoggedWithItsReason_data()
    {
        QTest::addColumn<QString>("certificate"); // the service's, without ".pem"
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("notLogged");
        const QString service = nvclass::test::TestsDir() + QStringLiteral("/service/data/service");
        // The certificate fits the host, so only its issuer is left to refuse: trusting the test
        // CA must not extend to other CAs.
        QTest::newRow("unknown issuer") << service
                                        << QStringList { "UnableToGetLocalIssuerCertificate",
                                               "certificate \"127.0.0.1\" by \"NvClass Test CA\"" }
                                        << QStringList { "HostNameMismatch", "CertificateExpired" };
        QTest::newRow("host name")
            << fixture(QStringLiteral("wrong-host"))
            << QStringList { "HostNameMismatch",
                   "certificate \"wrong-host.invalid\" by \"NvClass TLS diagnostics test CA\"" }
            << QStringList { "CertificateExpired", "UnableToGetLocalIssuerCertificate" };
        QTest::newRow("expired") << fixture(QStringLiteral(
            "expired")) << QStringList { "CertificateExpired", "valid 2020-01-01 to 2021-01-01" }
                                 << QStringList { "HostNameMismatch",
                                        "UnableToGetLocalIssuerCertificate" };
    }

    void eachRefusalIsLoggedWithItsReason()
    {
        QFETCH(QString, certificate);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, notLogged);
        ServiceSettings settings;
        settings.certificatePath = certificate + QStringLiteral(".pem");
        settings.privateKeyPath = certificate + QStringLiteral(".key");
        ClassroomService service(settings);
        QString error;
        QVERIFY2(service.start(&error), qPrintable(error));
        const QUrl file(service.urls().http(QStringLiteral("/narvi-servers.properties")));
        // Over plain HTTP there would be no handshake to refuse, so this makes sure the
        // certificate and key were taken up.
        QCOMPARE(file.scheme(), QStringLiteral("https"));

        LogCapture log;
        HttpClient client;
        client.m_dwResultMode = HttpClient::ResultInReply;
        // The reply is read straight after this call with no wait between, so the test relies on
        // Request coming back only when the reply has finished.
        client.Request(file, HttpClient::KindGet, nullptr);
        QVERIFY(client.Reply());
        QCOMPARE(client.Reply()->error(), QNetworkReply::SslHandshakeFailedError);
        const QString refused
            = QStringLiteral("TLS certificate refused for 127.0.0.1:%1 - ").arg(file.port());
        QVERIFY(LogCapture::contains(refused + logged.first()));
        for (const QString& text : logged)
            QVERIFY2(LogCapture::contains(text), qPrintable(text));
        for (const QString& text : notLogged)
            QVERIFY2(!LogCapture::contains(text), qPrintable(text));
    }
};

NVCLASS_TEST_MAIN_CORE(TestTlsDiagnostics)
#include "tst_tlsdiagnostics.moc"
