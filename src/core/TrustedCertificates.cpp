/*
 * Adds extra CA certificates to the process's default TLS configuration and logs why a peer's
 * certificate was refused. AddTrustedCaFromEnvironment() passes a configured path to
 * AddTrustedCaFile(), which changes state shared by later connections. WatchCertificateErrors()
 * routes a manager's sslErrors signal to LogCertificateErrors(), which writes one line per error
 * through describe().
 */
#include "core/TrustedCertificates.h"

#include <QDebug>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

namespace {

QString firstOf(const QStringList& values)
{
    // A certificate may carry no common name, and first() on an empty list is not allowed.
    return values.isEmpty() ? QStringLiteral("?") : values.first();
}

// "HostNameMismatch: The host name did not match ...; certificate "CN" by
// "issuer CN", valid 2020-01-01 to 2021-01-01".
QString describe(const QSslError& error)
{
    // valueToKey() returns null for a value the enum does not name, hence the fallback text below.
    const char* name = QMetaEnum::fromType<QSslError::SslError>().valueToKey(error.error());
    QString text = QString::fromLatin1(name ? name : "SslError") + QStringLiteral(": ")
        + error.errorString();
    const QSslCertificate certificate = error.certificate();
    // Some errors concern no particular certificate; the reason alone is returned then.
    if (certificate.isNull())
        return text;
    const QString dateFormat = QStringLiteral("yyyy-MM-dd");
    return text
        + QStringLiteral("; certificate \"%1\" by \"%2\", valid %3 to %4")
              .arg(firstOf(certificate.subjectInfo(QSslCertificate::CommonName)),
                  firstOf(certificate.issuerInfo(QSslCertificate::CommonName)),
                  certificate.effectiveDate().toUTC().toString(dateFormat),
                  certificate.expiryDate().toUTC().toString(dateFormat));
}

} // namespace

bool AddTrustedCaFile(const QString& pemFile)
{
    // Parsed before anything is changed, so a file without certificates leaves the default
    // configuration as it was.
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        qWarning() << "AddTrustedCaFile, no certificate in" << pemFile;
        return false;
    }
    // The default is fetched as a copy, extended and set again; without the last step nothing
    // changes. Connections that already exist keep their old configuration, so this belongs before
    // the first request.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    qDebug() << "AddTrustedCaFile, trusting" << certificates.size() << "certificate(s) from"
             << pemFile;
    return true;
}

void AddTrustedCaFromEnvironment()
{
    const QString file = qEnvironmentVariable("NVCLASS_EXTRA_CA_FILE");
    if (!file.isEmpty())
        AddTrustedCaFile(file);
}

void LogCertificateErrors(const QUrl& url, const QList<QSslError>& errors)
{
    // A URL without an explicit port is logged with 443, the https default.
    for (const QSslError& error : errors)
        qWarning().noquote() << "TLS certificate refused for"
                             << url.host() + QLatin1Char(':') + QString::number(url.port(443))
                             << "-" << describe(error);
}

void WatchCertificateErrors(QNetworkAccessManager& manager)
{
    // The handler only logs. It does not call ignoreSslErrors() on the reply, so the handshake
    // still fails. It captures nothing, and the connection ends with the manager.
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors,
        [](QNetworkReply* reply, const QList<QSslError>& errors) {
            LogCertificateErrors(reply->url(), errors);
        });
}
