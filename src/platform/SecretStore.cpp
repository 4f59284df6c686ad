/*
 * Hands out the secret store in use: the one that was set, else a keyring store built on first
 * need.
 */
#include "platform/SecretStore.h"

#include "platform/KeyringSecretStore.h"

namespace {

SecretStore* g_store = nullptr;

} // namespace

SecretStore::~SecretStore()
{
    // A store that is no longer the set one leaves its successor in place.
    if (g_store == this)
        g_store = nullptr;
}

SecretStore& SecretStore::Instance()
{
    if (g_store)
        return *g_store;
    static KeyringSecretStore keyring;
    return keyring;
}

void SecretStore::SetInstance(SecretStore* store)
{
    g_store = store;
}
