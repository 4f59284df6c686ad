// The service over TLS, with the certificate given on the command line: a
// client that trusts the test CA gets through, one that does not is refused.
// The fixtures in data/ are a test CA and a certificate for 127.0.0.1 that it
// signed (valid for a hundred years); the CA's key was thrown away.

#include "ClassroomService.h"
#include "ServiceTestKit.h"
#include "TestEnv.h"

#include <QSslConfiguration>

using namespace nvclass::service;
using namespace nvclass::test;

class TestServiceTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void httpsWithTheTestCa();
    void httpsWithoutTheTestCaIsRefused();
    void classroomOverWss();

private:
    std::unique_ptr<ClassroomService> m_service;
    QSslConfiguration m_untrusting;
};

void TestServiceTls::initTestCase()
{
    const QString certs = QStringLiteral(NVCLASS_SERVICE_TEST_CERTS);
    ServiceSettings settings;
    settings.certificatePath = certs + "/service.pem";
    settings.privateKeyPath = certs + "/service.key";
    m_service = std::make_unique<ClassroomService>(settings);
    QString error;
    QVERIFY2(m_service->start(&error), qPrintable(error));

    m_untrusting = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = m_untrusting;
    trusting.addCaCertificates(certs + "/test-ca.pem");
    QSslConfiguration::setDefaultConfiguration(trusting);
}

void TestServiceTls::httpsWithTheTestCa()
{
    HttpProbe http;
    const HttpResult result = http.get(m_service->urls().http("/narvi-servers.properties"));
    QCOMPARE(result.error, QNetworkReply::NoError);
    QVERIFY(result.body.contains("reg.server.join.url=https://127.0.0.1:"));
    QVERIFY(result.body.contains("app.user.server.host=wss://127.0.0.1:"));
}

void TestServiceTls::httpsWithoutTheTestCaIsRefused()
{
    HttpProbe http;
    QNetworkRequest request(QUrl(m_service->urls().http("/narvi-servers.properties")));
    request.setSslConfiguration(m_untrusting);
    const HttpResult result = http.wait(http.manager().get(request));
    QCOMPARE(result.error, QNetworkReply::SslHandshakeFailedError);
}

void TestServiceTls::classroomOverWss()
{
    const RoomMember student = enterRoom(*m_service, "2102");
    QVERIFY(student.socket->socket().isValid());
    student.send(161, true);
    QVERIFY(!student.socket->take(161).isEmpty());
}

NVCLASS_TEST_MAIN_CORE(TestServiceTls)
#include "tst_servicetls.moc"
