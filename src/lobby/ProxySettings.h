#pragma once

#include <QNetworkProxy>
#include <QString>

// The proxy chosen in the connection settings, as the user defaults store
// keeps it ("ss5Address", "ss5Port", "ss5Id", "proxyType", "proxyStatus");
// the password lives in the keyring ("ss5Pwd"), never in the settings file.
class ProxySettings
{
public:
    // The entries of the mode list.
    enum Mode
    {
        ModeNone = 0,
        ModeSocks5 = 1,
        ModeHttp = 2,
    };

    QString address;
    QString port; // as typed
    QString user;
    QString password;
    int mode = ModeNone;
    bool enabled = false;

    // Everything but the password, which the keyring answers for later.
    static ProxySettings Load();
    // The password goes to the keyring (an empty one is forgotten there).
    void Store() const;
    static QString PasswordKey();

    // A port the network layer can use (1 to 65535), else 0: a number out
    // of range would name some other port, 0 none at all.
    static quint16 PortOf(const QString& text);
    QNetworkProxy::ProxyType Type() const;
    // Whether these settings send the traffic through a proxy.
    bool Routes() const;
    // What the network layer is given; no proxy unless one is routed.
    QNetworkProxy Proxy() const;
    // Makes Proxy() the application's proxy.
    void Apply() const;

    // Start-up: the stored, enabled proxy carries every request from the
    // first one on. With a user name the keyring is asked for the password
    // first, waiting at most Timings::keyringWaitMs.
    static void ApplyStored();
};
