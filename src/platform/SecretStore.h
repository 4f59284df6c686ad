#pragma once

#include <QString>

#include <functional>

class QObject;

// Where the client keeps secrets it is asked to remember (the account
// password): never in the plain settings file. The desktop's keyring holds
// them; without a keyring nothing is remembered. A keyring may take its
// time (it can ask the user to unlock it), so nothing here waits.
class SecretStore
{
public:
    virtual ~SecretStore();

    // The store in use: the desktop keyring until another is set. Not owned;
    // null goes back to the keyring, and a store destroyed while set is
    // dropped by its destructor.
    static SecretStore& Instance();
    static void SetInstance(SecretStore* store);

    // Calls `done` on `context`'s thread with the secret kept under `key`
    // (empty when there is none or no keyring); not at all once `context`
    // is gone.
    virtual void Read(
        const QString& key, QObject* context, const std::function<void(const QString&)>& done)
        = 0;
    // Keeps the secret if a safe place is available (failures are logged).
    virtual void Write(const QString& key, const QString& secret) = 0;
    virtual void Remove(const QString& key) = 0;
    // Calls `done` on `context`'s thread with whether secrets can be kept
    // at all (a desktop without a keyring cannot); not at all once
    // `context` is gone.
    virtual void CheckAvailable(QObject* context, const std::function<void(bool)>& done) = 0;
};
