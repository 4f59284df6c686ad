#include "core/TrustedCertificates.h"

#include <QDebug>
#include <QSslCertificate>
#include <QSslConfiguration>

bool AddTrustedCaFile(const QString& pemFile)
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        qWarning() << "AddTrustedCaFile, no certificate in" << pemFile;
        return false;
    }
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
