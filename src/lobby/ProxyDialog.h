#pragma once

#include <QDialog>
#include <QNetworkProxy>

class ProxySettings;

// The connection settings: routes the client's web traffic through a SOCKS5
// or HTTP proxy, with an optional user name and password. Opened modally
// from the login window; confirming stores the settings and makes them the
// process-wide proxy of the network layer.
class ProxyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProxyDialog(QWidget* parent = nullptr);
    ~ProxyDialog() override;

    void EnableProxyInputs(bool enabled);
    // The proxy type of the mode list's current entry.
    QNetworkProxy::ProxyType ProxyTypeFromIndex() const;
    // Makes the form's proxy the application proxy.
    void ApplyProxy();

public slots:
    // Stores the form, applies it and closes the dialog.
    void accept() override;
    // The proxy inputs follow the enable box (2: checked).
    void proxyStatusChanged(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void LoadSettings();
    void StoreSettings();
    ProxySettings FormSettings() const;
    bool PortAccepted();

    Form* ui;
};
