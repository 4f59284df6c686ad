#pragma once

#include <QFrame>

class QJsonObject;
class QNetworkReply;

// The room password dialog: a small card laid over the main window in the
// lobby, through which the user enters a lesson by typing its room password
// instead of picking it from the lists.
class RoomEntryWidget : public QFrame
{
    Q_OBJECT

public:
    // The hint sits in the field as text, so the field must know whether
    // what it shows is the hint or something typed or recalled.
    enum FieldState
    {
        FieldHint = 1,
        FieldInput = 2
    };

    explicit RoomEntryWidget(QWidget* parent = nullptr);
    ~RoomEntryWidget() override;

    // Hides the dialog when it is shown; otherwise lays it over the centre of
    // the main window, fills in the remembered password and shows it.
    void ShowOrHide();
    int PwdInfoInitFlag() const { return m_dwPwdInfoInitFlag; }

signals:
    void PwdInfoInitFlagChanged(int state);

private slots:
    // Asks the service which lesson the typed password opens and enters it.
    // 0, or 16385 when the request failed.
    int OnUsrLogin();
    void OnPwdInfoInitFlagChanged(int state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Form;

    void SetPwdInfoInitFlag(int state);
    void FillRememberedPassword();
    void SetBusy(bool busy);
    void ShowMessage(const QString& text);
    int RequestRoom(const QString& password);
    int JudgeReply(QNetworkReply* reply);
    void JudgeAnswer(const QJsonObject& answer);
    void EnterRoom(const QJsonObject& fields);

    int m_dwPwdInfoInitFlag = FieldHint;
    Form* ui;
    QFrame* m_pCardFrame;
};
