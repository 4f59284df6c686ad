#pragma once

#include <QString>

// TLS peers are always verified. A deployment with its own service (and the
// tests, with a CA they make) can name one extra CA file to trust beside the
// system's; the environment variable NVCLASS_EXTRA_CA_FILE does the same at
// start-up. Returns false when the file holds no certificate.
bool AddTrustedCaFile(const QString& pemFile);
// Applies NVCLASS_EXTRA_CA_FILE when it is set.
void AddTrustedCaFromEnvironment();
