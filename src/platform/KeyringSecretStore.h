#pragma once

#include "platform/SecretStore.h"

// Secrets in the desktop's keyring (the Secret Service, through QtKeychain),
// under the service name "NvClass". A keyring that is missing or locked
// makes reads empty and writes fail; both are logged.
class KeyringSecretStore : public SecretStore
{
public:
    void Read(const QString& key, QObject* context,
        const std::function<void(const QString&)>& done) override;
    void Write(const QString& key, const QString& secret) override;
    void Remove(const QString& key) override;
    void CheckAvailable(QObject* context, const std::function<void(bool)>& done) override;
};
