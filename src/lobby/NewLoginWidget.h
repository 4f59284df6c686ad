#pragma once

#include <QFrame>

class QJsonObject;
class QNetworkReply;
class QObject;
class QUrl;

// The login window: a frameless 696 x 445 window of its own in which the
// user types an account name and a password.
class NewLoginWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int m_dwUsrInfoInitFlag READ UsrInfoInitFlag WRITE SetUsrInfoInitFlag NOTIFY
            UsrInfoInitFlagChanged)
    Q_PROPERTY(int m_dwPwdInfoInitFlag READ PwdInfoInitFlag WRITE SetPwdInfoInitFlag NOTIFY
            PwdInfoInitFlagChanged)

public:
    // Field states: the hint is shown, or the user typed (or a stored value
    // was filled in).
    enum FieldState
    {
        FieldHint = 1,
        FieldInput = 2
    };

    explicit NewLoginWidget(QWidget* parent = nullptr);
    ~NewLoginWidget() override;

    // Prepares the window from the stored account and shows it.
    void ShowLoginWindow();
    void SetMainWindow(QObject* mainWindow) { m_pMainWindow = mainWindow; }

    int UsrInfoInitFlag() const { return m_dwUsrInfoInitFlag; }
    void SetUsrInfoInitFlag(int state);
    int PwdInfoInitFlag() const { return m_dwPwdInfoInitFlag; }
    void SetPwdInfoInitFlag(int state);

signals:
    void UsrInfoInitFlagChanged(int state);
    void PwdInfoInitFlagChanged(int state);
    void DownloadCfgFinished();
    // A ticket login has started.
    void SNSLoginSuccess();

public slots:
    void UpdateCSS4PwdEdit(int state);
    void UpdateCSS4UsrEdit(int state);
    void JudgeUsrInfo();
    void JudgePwdInfo();
    void OnShowPwd();
    void UpdateCSS4LoginBtn(const QString& ignored = QString());
    // Refills the network-node choice: "Auto", then each operator of the
    // server configuration.
    void OnDownloadCfgFinished();
    // Logs in with the typed account; waits for the service's answer.
    void OnUsrLogin();
    // Shows `text` under the title (with the error icon unless it is empty).
    void OnLoginFailMsg(const QString& text);
    void OnPwdForgetLinkJump();
    void OnRegisterLinkJump();
    void OnHelpLinkJump();
    // Pins the classroom addresses to the node of the chosen network
    // operator (index 0, "Auto": the configured addresses and the network
    // test).
    void OnIspNodeChanged(int index);
    // The ticket login's button; the sign-in page it would open is not part
    // of this client.
    void OnSNSLogin();
    // Logs in with the ticket of a single sign-on address.
    void OnSNSPageUrlChanged(const QUrl& url);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Form;

    void InitCSS();
    void ConnectForm();
    QString ScaleLabel() const;
    QString EyeStyle(bool passwordShown) const;
    void SetLoginBusy(bool busy);
    QString LoginUrl() const;
    // Judges the service's answer; on success stores the account and moves
    // to the lobby.
    void OnLoginReply(QNetworkReply* reply);
    void AcceptLogin(const QJsonObject& data);
    void EnterLobby();
    // Logs in as the user the sign-on service named for a ticket.
    void AcceptTicketAnswer(const QByteArray& answer);
    void OpenProxyDialog();
    void OnKeyringChecked(bool available);
    void FitNodeChoice();
    void PinIspNode(int index);

    Form* ui;
    QFrame* m_pContentFrame;
    QObject* m_pMainWindow = nullptr;
    int m_dwUsrInfoInitFlag = FieldHint;
    int m_dwPwdInfoInitFlag = FieldHint;
    int m_dwIspNodeIndex = 0; // the node choice handled last
    bool m_bConfigArrived = false; // the server configuration was fetched in this run
    bool m_bKeyringNoticeShown = false;
};
