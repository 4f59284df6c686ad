#pragma once

#include "platform/SecretStore.h"

#include <QMap>

// Secrets kept in memory only, answered at once: the stand-in of the
// keyring in tests.
class MemorySecretStore : public SecretStore
{
public:
    void Read(
        const QString& key, QObject*, const std::function<void(const QString&)>& done) override
    {
        done(m_secrets.value(key));
    }
    void Write(const QString& key, const QString& secret) override
    {
        m_secrets.insert(key, secret);
    }
    void Remove(const QString& key) override { m_secrets.remove(key); }
    void CheckAvailable(QObject*, const std::function<void(bool)>& done) override
    {
        done(m_bAvailable);
    }

    QString Secret(const QString& key) const { return m_secrets.value(key); }
    // Stands in for a desktop without a keyring.
    void SetAvailable(bool available) { m_bAvailable = available; }

private:
    QMap<QString, QString> m_secrets;
    bool m_bAvailable = true;
};
