#pragma once

#include <QDialog>
#include <QNetworkProxy>

class ProxySettings;

// Where users behind a company or school proxy make the client reach the
// service at all. It is modal from the login window because no request can
// succeed until it is settled; on confirmation the choice is stored and set
// as the application proxy so every later request, in any thread, uses it.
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
