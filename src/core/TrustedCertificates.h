#pragma once

#include <QList>
#include <QString>

class QNetworkAccessManager;
class QSslError;
class QUrl;

// TLS peers are always verified. A deployment with its own service (and the
// tests, with a CA they make) can name one extra CA file to trust beside the
// system's; the environment variable NVCLASS_EXTRA_CA_FILE does the same at
// start-up. Returns false when the file holds no certificate.
bool AddTrustedCaFile(const QString& pemFile);
// Applies NVCLASS_EXTRA_CA_FILE when it is set.
void AddTrustedCaFromEnvironment();

// A refused peer is otherwise logged only as "SSL handshake failed": these
// log each certificate error with its reason (host name, expiry, issuer)
// and the certificate it is about, so that the administrator of a service
// can tell what to fix. The errors are never ignored.
void LogCertificateErrors(const QUrl& url, const QList<QSslError>& errors);
// Logs the errors of every request `manager` makes.
void WatchCertificateErrors(QNetworkAccessManager& manager);
