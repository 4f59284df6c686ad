/*
 * Keeps the proxy choice between runs and turns it into Qt's application proxy. Load() and Store()
 * share the keys for the plain values, while the password goes through SecretStore; Load() does
 * not fetch it, so callers ask for it themselves. Type(), Routes(), PortOf() and Proxy() derive
 * the QNetworkProxy that Apply() sets, and ApplyStored() runs the whole chain from storage.
 */
#include "lobby/ProxySettings.h"

#include "core/Timings.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QEventLoop>
#include <QTimer>

namespace {

const char kAddressKey[] = "ss5Address";
const char kPortKey[] = "ss5Port";
const char kUserKey[] = "ss5Id";
const char kProxyPasswordKey[] = "ss5Pwd";
const char kTypeKey[] = "proxyType";
const char kStatusKey[] = "proxyStatus";

QString setting(const char* key)
{
    return UserDefaultsText(QString::fromLatin1(key));
}

void store(const char* key, const QString& value)
{
    SetUserDefaultsText(QString::fromLatin1(key), value);
}

// The keyring's answer, or an empty password once the wait is over.
QString WaitForPassword()
{
    QEventLoop wait;
    QString password;
    bool answered = false;
    SecretStore::Instance().Read(ProxySettings::PasswordKey(), &wait, [&](const QString& secret) {
        password = secret;
        answered = true;
        wait.quit();
    });
    // If Read() answered before returning, quit() has already run and would not end a loop started
    // later, so the loop is skipped. Otherwise the timer bounds the wait.
    if (!answered) {
        QTimer::singleShot(Timings::Instance().keyringWaitMs.load(), &wait, &QEventLoop::quit);
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!answered)
        qWarning() << "ProxySettings, the keyring did not answer: the proxy is used without "
                      "its password";
    return password;
}

} // namespace

ProxySettings ProxySettings::Load()
{
    ProxySettings settings;
    settings.address = setting(kAddressKey);
    settings.port = setting(kPortKey);
    settings.user = setting(kUserKey);
    bool number = false;
    const int mode = setting(kTypeKey).toInt(&number, 10);
    // Missing or non-numeric text becomes ModeNone; an unknown number is kept, and Type() maps it
    // to NoProxy.
    settings.mode = number ? mode : ModeNone;
    settings.enabled = setting(kStatusKey).toInt() != 0;
    return settings;
}

void ProxySettings::Store() const
{
    store(kUserKey, user);
    store(kAddressKey, address);
    store(kPortKey, port);
    SecretStore& secrets = SecretStore::Instance();
    // An empty password deletes the entry, so an old secret does not outlive a cleared field.
    if (password.isEmpty())
        secrets.Remove(PasswordKey());
    else
        secrets.Write(PasswordKey(), password);
    store(kTypeKey, QString::number(mode));
    store(kStatusKey, QString::number(enabled ? int(Qt::Checked) : int(Qt::Unchecked)));
}

QString ProxySettings::PasswordKey()
{
    return QString::fromLatin1(kProxyPasswordKey);
}

quint16 ProxySettings::PortOf(const QString& text)
{
    bool number = false;
    // Zero means unusable: " 8080 " gives 8080, while an empty text, 0, 65536 and -1 give 0.
    const uint port = text.trimmed().toUInt(&number, 10);
    return number && port >= 1 && port <= 65535 ? quint16(port) : 0;
}

QNetworkProxy::ProxyType ProxySettings::Type() const
{
    switch (mode) {
    case ModeSocks5:
        return QNetworkProxy::Socks5Proxy;
    case ModeHttp:
        return QNetworkProxy::HttpProxy;
    default:
        return QNetworkProxy::NoProxy;
    }
}

bool ProxySettings::Routes() const
{
    return enabled && Type() != QNetworkProxy::NoProxy;
}

QNetworkProxy ProxySettings::Proxy() const
{
    if (!Routes())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    return QNetworkProxy(Type(), address.trimmed(), PortOf(port), user, password);
}

void ProxySettings::Apply() const
{
    const QNetworkProxy proxy = Proxy();
    // The password stays out of the log.
    qDebug() << "ProxySettings::Apply, type:" << proxy.type() << "host:" << proxy.hostName()
             << "port:" << proxy.port();
    QNetworkProxy::setApplicationProxy(proxy);
}

void ProxySettings::ApplyStored()
{
    ProxySettings stored = Load();
    // Leaves the application proxy untouched, unlike Apply(), which would set NoProxy.
    if (!stored.Routes())
        return;
    if (PortOf(stored.port) == 0) {
        qWarning() << "ProxySettings, the stored proxy has no usable port:" << stored.port
                   << "; connecting directly";
        return;
    }
    // Load() left the password empty; the wait is spent only if there is a user name to go with
    // it.
    if (!stored.user.isEmpty())
        stored.password = WaitForPassword();
    stored.Apply();
}
