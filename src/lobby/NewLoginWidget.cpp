/*
 * Runs the login window, from the saved name and password to the hand-over to the main window.
 * ShowLoginWindow styles the form and fills it; typing and leaving a field switch that field
 * between a hint and an input state, which the login button's look and the checks in OnUsrLogin
 * depend on. OnUsrLogin posts the form, and an accepted answer goes into DataManager before
 * EnterLobby calls the main window; a sign-on ticket takes its own way to the same point. The
 * downloaded configuration fills the node list, whose choice rewrites the service addresses in
 * ProfileSettings.
 */
#include "lobby/NewLoginWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/HttpClient.h"
#include "core/LogRedaction.h"
#include "core/MultipartBody.h"
#include "core/ProfileSettings.h"
#include "core/ServiceHosts.h"
#include "core/WebLink.h"
#include "data/DataManager.h"
#include "data/NetworkTest.h"
#include "lobby/ProxyDialog.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"
#include "widgets/FormPlacement.h"
#include "widgets/StyleSheet.h"
#include "widgets/WindowDragHelper.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <type_traits>

namespace {

// The hint and input sheets differ only in the text colour, so a field does not move or resize
// when its state changes.
const char kEditHintStyle[]
    = "border:0px;color:#aaaaaa;background-color:#ffffff;font:15px Microsoft YaHei;";
const char kEditInputStyle[]
    = "border:0px;color:#333333;background-color:#ffffff;font:15px Microsoft YaHei;";
const char kLoginActiveStyle[]
    = "QPushButton{background-color: #f74945;border: 1px solid #f74945;border-radius: 2px;"
      "color: rgb(255,255,255);font:16px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;border-radius: 2px;"
      "color: rgb(255,255,255);font:16px Microsoft YaHei;}";
// Pale is a look, not a lock: the button still takes clicks, and OnUsrLogin then says which field
// is empty.
const char kLoginPaleStyle[]
    = "QPushButton{background-color: #ff9999;border: 1px solid #ff9999;border-radius: 2px;"
      "color: rgb(255,255,255);font:16px Microsoft YaHei;}";
const char kLinkStyle[] = "QPushButton{border:0px;color:#999999;font:15px Microsoft YaHei;}"
                          "QPushButton::hover{text-decoration:underline;}";
// %1 is the scale's folder and %2 the picture. Each occurs twice, and one arg() call with two
// arguments fills all four places.
const char kWindowButtonStyle[]
    = "QPushButton{image: url(:resource/login/%1/%2);border:0px;}"
      "QPushButton::hover{image: url(:resource/login/%1/%2);background-color:#efefef;"
      "border:0px solid red;}";
// Decides only when the login button turns bright; OnUsrLogin itself asks for no more than a
// password that is not empty.
constexpr int kMinPasswordLength = 6;
constexpr int kNodeChoiceMinWidth = 100;
constexpr int kNodeChoiceMaxWidth = 136;
const char kUserNameKey[] = "UserName";
// Kept in the keyring (SecretStore), never in the settings file.
const char kPasswordKey[] = "UserPwd";
// This text and the next are not ASCII and have to be read with fromUtf8; the style sheets above
// are plain ASCII, for which fromLatin1 is enough.
const char kNetworkError[] = "网络连接异常";
const char kNoKeyring[] = "此桌面没有密钥环,无法记住密码";
// Set once the user was told there is no keyring: told once, not at every
// start; a keyring found again clears it.
const char kNoKeyringToldKey[] = "NO_KEYRING_TOLD";

// The service does not accept blanks in either field.
QByteArray WithoutWhitespace(const QString& text)
{
    // Blanks inside the text go as well as those at its ends: "ab c1 " becomes "abc1".
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    return compact.toUtf8();
}

void OpenWebPage(const QString& path, const QString& query = QString())
{
    QUrl url(ServiceHosts::WebSiteUrl() + path, QUrl::TolerantMode);
    // Without a query the address is left as it is, so no bare question mark is added to it.
    if (!query.isEmpty())
        url.setQuery(query);
    WebLink::Open(url);
}

// The login form's children have fixed sizes; its buttons and the node
// choice take no focus and show the pointing hand.
template <typename T>
T* place(QWidget* parent, const char* name, const QRect& geometry, const QString& text = QString())
{
    T* widget = PlaceFormChild<T>(parent, name, geometry, text);
    widget->setFixedSize(geometry.size());
    // QAbstractButton covers the push buttons and the check box. As none of them takes the focus,
    // a click on one leaves the cursor in the field and does not set off the field's
    // editingFinished.
    if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QComboBox>) {
        widget->setFocusPolicy(Qt::NoFocus);
        widget->setCursor(Qt::PointingHandCursor);
    }
    // Tests for QFrame itself, not for its descendants: QLabel derives from QFrame and would
    // otherwise get a raised panel too. The branch must be resolved at compile time, because a
    // button has no setFrameShape.
    if constexpr (std::is_same_v<T, QFrame>) {
        widget->setFrameShape(QFrame::StyledPanel);
        widget->setFrameShadow(QFrame::Raised);
    }
    return widget;
}

} // namespace

// The pointers are unset until setupUi has run. All the widgets descend from the content frame
// passed as `root`, so deleting that frame deletes them and leaves these pointers dangling.
struct NewLoginWidget::Form
{
    QFrame* leftFrame;
    QFrame* topFrame;
    QLabel* label_2;
    QPushButton* btnMin;
    QPushButton* btnClose;
    QFrame* pwdFrame;
    QLineEdit* pwdEdit;
    QPushButton* btnPwdSeeNot;
    QFrame* usrNameFrame;
    QLineEdit* usrNameEdit;
    QCheckBox* checkBox;
    QPushButton* btnPwdForget;
    QPushButton* btnLogin;
    QPushButton* btnErrorIcon;
    QLabel* labelErrorMsg;
    QPushButton* btnPwdForget_2;
    QPushButton* btnWxLogin;
    QFrame* bottomFrame;
    QLabel* appServerLabel;
    QPushButton* btnRegister;
    QPushButton* btnSeperator;
    QPushButton* btnHelp;
    QComboBox* comboBox;
    QPushButton* btnProxy;

    void setupUi(QFrame* root);
};

// Coordinates are relative to the direct parent, not to the window. The password field at 12, 16
// in pwdFrame, which is at 40, 156 in topFrame, which is at 255, 0, ends up at 307, 172 in the
// window. The side frame and the top frame together fill the width: 255 + 441 = 696.
void NewLoginWidget::Form::setupUi(QFrame* root)
{
    root->setObjectName(QStringLiteral("NewLoginWidget"));
    root->setWindowTitle(QStringLiteral("Frame"));
    root->setFixedSize(696, 445);
    leftFrame = place<QFrame>(root, "leftFrame", { 0, 0, 255, 445 });
    leftFrame->setStyleSheet(QStringLiteral("background:rgb(244, 255, 255);border:0px;"));
    topFrame = place<QFrame>(root, "topFrame", { 255, 0, 441, 381 });
    topFrame->setStyleSheet(QStringLiteral("QFrame#topFrame{background:#ffffff;border:0px;}"));
    label_2 = place<QLabel>(topFrame, "label_2", { 198, 34, 41, 21 }, QStringLiteral("登录"));
    label_2->setStyleSheet(QStringLiteral("color:#000000;font:20px Microsoft YaHei;"));
    btnMin = place<QPushButton>(topFrame, "btnMin", { 369, 14, 23, 23 });
    btnClose = place<QPushButton>(topFrame, "btnClose", { 396, 14, 23, 23 });
    const QString fieldStyle
        = QStringLiteral("QFrame{border:1px solid "
                         "#dddddd;border-radius:2px;color:#aaaaaa;font:16px Microsoft YaHei;}");
    pwdFrame = place<QFrame>(topFrame, "pwdFrame", { 40, 156, 362, 50 });
    pwdFrame->setStyleSheet(fieldStyle);
    pwdEdit = place<QLineEdit>(pwdFrame, "pwdEdit", { 12, 16, 301, 16 });
    btnPwdSeeNot = place<QPushButton>(pwdFrame, "btnPwdSeeNot", { 330, 18, 22, 15 });
    usrNameFrame = place<QFrame>(topFrame, "usrNameFrame", { 40, 84, 362, 50 });
    usrNameFrame->setStyleSheet(fieldStyle);
    usrNameEdit = place<QLineEdit>(usrNameFrame, "usrNameEdit", { 12, 16, 335, 17 });
    // Both fields begin with the hint look and, unlike the buttons, can be reached by click and by
    // Tab.
    for (QLineEdit* edit : { pwdEdit, usrNameEdit }) {
        edit->setStyleSheet(QString::fromLatin1(kEditHintStyle));
        edit->setFocusPolicy(Qt::StrongFocus);
    }
    checkBox
        = place<QCheckBox>(topFrame, "checkBox", { 40, 226, 92, 20 }, QStringLiteral("记住密码"));
    // Remembering is the default: the password is stored after a login unless the user clears the
    // box or OnKeyringChecked does.
    checkBox->setChecked(true);
    btnPwdForget = place<QPushButton>(
        topFrame, "btnPwdForget", { 325, 226, 73, 20 }, QStringLiteral("忘记密码?"));
    btnPwdForget->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;color:#999999;font:16px;}"
                       "QPushButton::hover{color:#666666;text-decoration:underline;}"));
    btnLogin
        = place<QPushButton>(topFrame, "btnLogin", { 40, 261, 362, 50 }, QStringLiteral("登录"));
    btnLogin->setStyleSheet(QString::fromLatin1(kLoginPaleStyle));
    btnErrorIcon = place<QPushButton>(topFrame, "btnErrorIcon", { 37, 64, 15, 15 });
    // place() gave the button a pointing hand; this one only carries a picture and has no click
    // handler, so the arrow comes back. The same holds for the caption and the separator below.
    btnErrorIcon->setCursor(Qt::ArrowCursor);
    btnErrorIcon->hide();
    labelErrorMsg = place<QLabel>(topFrame, "labelErrorMsg", { 66, 64, 321, 16 });
    labelErrorMsg->setStyleSheet(QStringLiteral("color:#f74945;font:16px Microsoft YaHei;"));
    labelErrorMsg->setTextFormat(Qt::PlainText); // may be the service's message
    btnPwdForget_2 = place<QPushButton>(topFrame, "btnPwdForget_2", { 140, 325, 178, 13 },
        QStringLiteral("— 你还可以选择以下方式登录 —"));
    btnPwdForget_2->setCursor(Qt::ArrowCursor);
    btnPwdForget_2->setStyleSheet(QStringLiteral("border:0px;color:#999999;font:12px;"));
    btnWxLogin = place<QPushButton>(topFrame, "btnWxLogin", { 208, 345, 32, 26 });
    btnWxLogin->setStyleSheet(
        QStringLiteral("QPushButton{image:url(:resource/login/x1.5/wx_login.png);border:0px;}"));
    bottomFrame = place<QFrame>(root, "bottomFrame", { 256, 380, 441, 64 });
    bottomFrame->setStyleSheet(
        QStringLiteral("QFrame#bottomFrame{background:#f7f7f7;border:0px;}"));
    appServerLabel = place<QLabel>(
        bottomFrame, "appServerLabel", { 19, 23, 57, 15 }, QStringLiteral("服务器:"));
    appServerLabel->setStyleSheet(QStringLiteral("color:#999999;font:16px;"));
    btnRegister = place<QPushButton>(
        bottomFrame, "btnRegister", { 333, 23, 35, 16 }, QStringLiteral("注册"));
    btnSeperator
        = place<QPushButton>(bottomFrame, "btnSeperator", { 368, 24, 4, 15 }, QStringLiteral("|"));
    btnSeperator->setCursor(Qt::ArrowCursor);
    btnSeperator->setStyleSheet(QStringLiteral("border:0px;color:#999999;font:16px;"));
    btnHelp
        = place<QPushButton>(bottomFrame, "btnHelp", { 373, 23, 35, 16 }, QStringLiteral("帮助"));
    // Starts at the smallest width; FitNodeChoice sets the final one when the names are known.
    comboBox = place<QComboBox>(bottomFrame, "comboBox", { 87, 19, kNodeChoiceMinWidth, 28 });
    btnProxy = place<QPushButton>(
        bottomFrame, "btnProxy", { 255, 23, 70, 16 }, QStringLiteral("网络设置"));
    for (QPushButton* link : { btnRegister, btnHelp, btnProxy })
        link->setStyleSheet(QString::fromLatin1(kLinkStyle));
}

// The window's own sheet and flags come before the form: set afterwards,
// each would style every field and button of the form once more.
NewLoginWidget::NewLoginWidget(QWidget* parent)
    : QFrame(parent)
    , ui(new Form)
    , m_pContentFrame(new QFrame(this))
{
    new WindowDragHelper(this);
    setObjectName(QStringLiteral("NewLoginWidget"));
    setStyleSheet(QStringLiteral("#NewLoginWidget{background:rgb(255,255,255);}"));
    // Without the system's frame there are no title bar buttons, so btnMin and btnClose take over
    // minimising and closing.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(m_pContentFrame);
    m_pContentFrame->move(0, 0);
    // setupUi has already fixed the content frame's size, so the window takes 696 by 445 from it.
    resize(m_pContentFrame->size());
    setWindowTitle(QStringLiteral("纳维课堂"));
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    // The filter reads the form's fields and may be installed only after setupUi has filled them
    // in.
    ui->pwdEdit->installEventFilter(this);
    ui->usrNameEdit->installEventFilter(this);
    ui->btnPwdSeeNot->hide();
    ui->btnPwdForget_2->hide();
    ui->btnWxLogin->hide();
    // Connected last, so that nothing done to the form during construction reaches a slot.
    ConnectForm();
}

NewLoginWidget::~NewLoginWidget()
{
    // The form's widgets go while the form still names them: closing the
    // window takes the focus from a field, and the field's editingFinished
    // reaches slots that read the form.
    delete m_pContentFrame;
    delete ui;
}

// Joins the form to the slots. A change of field state travels as a signal of the window: the
// setter stores the state and emits, and the matching UpdateCSS4 slot restyles the field before
// the setter returns. Both fields report each text change to UpdateCSS4LoginBtn, since the button
// depends on both.
void NewLoginWidget::ConnectForm()
{
    connect(
        this, &NewLoginWidget::UsrInfoInitFlagChanged, this, &NewLoginWidget::UpdateCSS4UsrEdit);
    connect(ui->usrNameEdit, &QLineEdit::editingFinished, this, &NewLoginWidget::JudgeUsrInfo);
    connect(ui->usrNameEdit, &QLineEdit::textChanged, this, &NewLoginWidget::UpdateCSS4LoginBtn);
    connect(
        this, &NewLoginWidget::PwdInfoInitFlagChanged, this, &NewLoginWidget::UpdateCSS4PwdEdit);
    connect(ui->pwdEdit, &QLineEdit::editingFinished, this, &NewLoginWidget::JudgePwdInfo);
    connect(ui->pwdEdit, &QLineEdit::textChanged, this, &NewLoginWidget::UpdateCSS4LoginBtn);
    connect(ui->btnClose, &QPushButton::clicked, this, &NewLoginWidget::close);
    connect(ui->btnMin, &QPushButton::clicked, this, &NewLoginWidget::showMinimized);
    connect(ui->btnPwdSeeNot, &QPushButton::clicked, this, &NewLoginWidget::OnShowPwd);
    // SetLoginBusy takes away and restores exactly this connection; if one of the two places
    // changes, the other must follow.
    connect(ui->btnLogin, &QPushButton::clicked, this, &NewLoginWidget::OnUsrLogin);
    connect(ui->btnPwdForget, &QPushButton::clicked, this, &NewLoginWidget::OnPwdForgetLinkJump);
    connect(ui->btnRegister, &QPushButton::clicked, this, &NewLoginWidget::OnRegisterLinkJump);
    connect(ui->btnHelp, &QPushButton::clicked, this, &NewLoginWidget::OnHelpLinkJump);
    connect(
        this, &NewLoginWidget::DownloadCfgFinished, this, &NewLoginWidget::OnDownloadCfgFinished);
    // The node list also emits this when it is emptied and refilled by code, not only when the
    // user picks an item. OnDownloadCfgFinished builds on that.
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &NewLoginWidget::OnIspNodeChanged);
    connect(ui->btnWxLogin, &QPushButton::clicked, this, &NewLoginWidget::OnSNSLogin);
    connect(ui->btnProxy, &QPushButton::clicked, this, &NewLoginWidget::OpenProxyDialog);
}

// Names the resource folder for the pictures. Missing settings and an empty label both give
// "x1.5", so the path never has an empty folder in it.
QString NewLoginWidget::ScaleLabel() const
{
    ProfileSettings* settings = Nexus::GetSettings();
    const QString label = settings ? settings->m_strScaleLabel.get() : QString();
    return label.isEmpty() ? QStringLiteral("x1.5") : label;
}

QString NewLoginWidget::EyeStyle(bool passwordShown) const
{
    return QStringLiteral(
        "QPushButton{background-color: #ffffff;image:url(:resource/login/%1/%2);border:0px;}")
        .arg(ScaleLabel(),
            passwordShown ? QStringLiteral("pwd_able_see.png")
                          : QStringLiteral("pwd_disable_see.png"));
}

void NewLoginWidget::InitCSS()
{
    const QString scale = ScaleLabel();
    // Object names in style sheet selectors are case-sensitive: the sheet below addresses
    // LeftFrame, while setupUi named the frame leftFrame. Without the new name the background
    // would not apply.
    ui->leftFrame->setObjectName(QStringLiteral("LeftFrame"));
    SetStyleSheetIfChanged(ui->leftFrame,
        QStringLiteral("QFrame#LeftFrame{border-image:url(%1)}")
            .arg(QStringLiteral(":resource/login/%1/background.png").arg(scale)));
    SetStyleSheetIfChanged(
        ui->btnClose, QString::fromLatin1(kWindowButtonStyle).arg("x1.5", "close.png"));
    SetStyleSheetIfChanged(
        ui->btnMin, QString::fromLatin1(kWindowButtonStyle).arg("x1.5", "min.png"));
    SetStyleSheetIfChanged(ui->checkBox,
        QStringLiteral(
            "QCheckBox{border:0px;color:#999999;font:16px Microsoft YaHei;}"
            "QCheckBox::indicator{width:18px;height:18px;}"
            "QCheckBox::indicator:unchecked{image:url(:resource/login/x1.5/uncheck.png);}"
            "QCheckBox::indicator:unchecked:hover{image:url(:resource/login/x1.5/"
            "uncheck-hover.png);}"
            "QCheckBox::indicator:unchecked:disabled{image:url(:resource/login/x1.5/uncheck.png);}"
            "QCheckBox::indicator:indeterminate{image:url(:resource/login/x1.5/uncheck.png);}"
            "QCheckBox::indicator:checked{image:url(:resource/login/x1.5/checked.png);}"));
    SetStyleSheetIfChanged(ui->comboBox,
        QStringLiteral(
            "QComboBox{border:1px solid #ffffff;border-radius:2px;font:16px Microsoft YaHei;"
            "color:#999999;padding:1px 3px 1px 3px;background:#ffffff;}"
            "QComboBox:editable{background:red;}"
            "QComboBox::drop-down{border:0px;background:#ffffff;}"
            "QComboBox::down-arrow{image:url(:resource/login/x1.75/"
            "arrow.png);width:11px;height:8px;}"
            "QComboBox QAbstractItemView{border:0px;color:#999999;outline:0px;"
            "selection-background-color:#ffffff;selection-color:#000000;}"));
    SetStyleSheetIfChanged(ui->btnErrorIcon,
        QStringLiteral("QPushButton{background-color: "
                       "#ffffff;image:url(:resource/login/%1/error_icon.png);border:0px;}")
            .arg(scale));
    // Takes away the icon of an earlier failure. It has to happen before ShowLoginWindow asks
    // about the keyring, because that answer may bring the icon up again.
    ui->btnErrorIcon->hide();
    SetStyleSheetIfChanged(ui->btnPwdSeeNot, EyeStyle(false));
}

void NewLoginWidget::ShowLoginWindow()
{
    qDebug() << "into NewLoginWidget::ShowLoginWindow";
    // Made a window again only when it is not one: a window re-parented,
    // even to where it is, has every child's font, colours and style
    // worked out anew.
    const Qt::WindowFlags flags = windowFlags() | Qt::Window | Qt::FramelessWindowHint;
    // A window that already stands alone with the right flags is left as it is. setParent hides
    // the widget, which the show() at the end makes good.
    if (parentWidget() || windowFlags() != flags)
        setParent(nullptr, flags);
    InitCSS();
    FitNodeChoice(); // the list may have arrived before the style did
    const QString userName = UserDefaultsText(QString::fromLatin1(kUserNameKey));
    // The keyring answers when it can; a password typed meanwhile wins.
    SecretStore::Instance().Read(
        QString::fromLatin1(kPasswordKey), this, [this](const QString& password) {
            if (password.isEmpty() || m_dwPwdInfoInitFlag == FieldInput)
                return;
            // Setting the text first runs UpdateCSS4LoginBtn while the state is not yet
            // FieldInput, so the button comes out pale. The state change then masks the password
            // and restyles the field but does not look at the button, which is why the button is
            // worked out once more at the end.
            ui->pwdEdit->setText(password);
            SetPwdInfoInitFlag(FieldInput);
            UpdateCSS4LoginBtn();
        });
    SecretStore::Instance().CheckAvailable(
        this, [this](bool available) { OnKeyringChecked(available); });
    // No saved name counts as a first run. Otherwise the name is filled in and its state set to
    // match, or OnUsrLogin would treat the field as empty.
    if (userName.isEmpty()) {
        if (ProfileSettings* settings = Nexus::GetSettings())
            settings->m_bFirstRun = true;
    } else {
        ui->usrNameEdit->setText(userName);
        SetUsrInfoInitFlag(FieldInput);
    }
    // With a name in place the password is the next thing to type, so the cursor goes there;
    // otherwise it goes to the name. end(false) puts it behind the text without selecting
    // anything.
    if (m_dwUsrInfoInitFlag == FieldInput && !ui->usrNameEdit->text().isEmpty()) {
        ui->pwdEdit->setFocus(Qt::OtherFocusReason);
        ui->pwdEdit->end(false);
        ui->btnPwdSeeNot->show();
    } else {
        ui->usrNameEdit->setFocus(Qt::OtherFocusReason);
        ui->usrNameEdit->end(false);
    }
    // Has the last word on the eye button shown above: it stays visible only if the password field
    // holds text. The call is also needed for the login button, because the name's state was set
    // after its text.
    UpdateCSS4LoginBtn();
    show();
}

// Without a keyring a checked "记住密码" would keep nothing, silently: the
// box is left unchecked (its tooltip says why), and the user is told once.
void NewLoginWidget::OnKeyringChecked(bool available)
{
    // Two marks work together: the stored key holds over restarts, the member only for this
    // window. On the first start without a keyring the key is 0, so the notice appears and the key
    // becomes 1; on the next start only the log line is written.
    const QString toldKey = QString::fromLatin1(kNoKeyringToldKey);
    if (available) {
        if (UserDefaultsInt(toldKey) != 0)
            RemoveUserDefaultsKey(toldKey);
        return;
    }
    // An unchecked box also sends AcceptLogin down the branch that removes the stored password
    // instead of writing one.
    ui->checkBox->setChecked(false);
    ui->checkBox->setEnabled(false);
    ui->checkBox->setToolTip(QString::fromUtf8(kNoKeyring));
    if (m_bKeyringNoticeShown)
        return;
    m_bKeyringNoticeShown = true;
    qWarning() << "NewLoginWidget, no keyring on this desktop: the password is not remembered";
    if (UserDefaultsInt(toldKey) != 0)
        return;
    SetUserDefaultsInt(toldKey, 1);
    OnLoginFailMsg(QString::fromUtf8(kNoKeyring));
}

// The state is stored before the signal goes out, so a slot that reads the member finds the new
// value. The signal is emitted even if the state did not change; the slots only set looks and can
// run again without harm.
void NewLoginWidget::SetUsrInfoInitFlag(int state)
{
    m_dwUsrInfoInitFlag = state;
    emit UsrInfoInitFlagChanged(state);
}

void NewLoginWidget::SetPwdInfoInitFlag(int state)
{
    m_dwPwdInfoInitFlag = state;
    emit PwdInfoInitFlagChanged(state);
}

// Any state other than these two leaves the field as it looks now.
void NewLoginWidget::UpdateCSS4UsrEdit(int state)
{
    if (state == FieldInput) {
        ui->usrNameEdit->setStyleSheet(QString::fromLatin1(kEditInputStyle));
        ui->usrNameEdit->setPlaceholderText(QString());
    } else if (state == FieldHint) {
        ui->usrNameEdit->setStyleSheet(QString::fromLatin1(kEditHintStyle));
        ui->usrNameEdit->setPlaceholderText(QStringLiteral("请输入您的手机号或者邮箱"));
    }
}

// Going to the input state masks the text each time, even if the user had it shown before emptying
// the field. The hint state hides the eye button, as there is nothing to reveal.
void NewLoginWidget::UpdateCSS4PwdEdit(int state)
{
    if (state == FieldInput) {
        ui->pwdEdit->setStyleSheet(QString::fromLatin1(kEditInputStyle));
        ui->pwdEdit->setEchoMode(QLineEdit::Password);
        ui->btnPwdSeeNot->setStyleSheet(EyeStyle(false));
        ui->pwdEdit->setPlaceholderText(QString());
    } else if (state == FieldHint) {
        ui->pwdEdit->setStyleSheet(QString::fromLatin1(kEditHintStyle));
        ui->btnPwdSeeNot->hide();
        ui->pwdEdit->setPlaceholderText(QStringLiteral("请输入密码"));
        ui->pwdEdit->setEchoMode(QLineEdit::Normal);
        ui->btnPwdSeeNot->setStyleSheet(EyeStyle(true));
    }
}

// Runs when Enter is pressed in the field or the focus leaves it. Only an empty field goes back to
// the hint; the way to the input state is taken in eventFilter, or by ShowLoginWindow for a saved
// name.
void NewLoginWidget::JudgeUsrInfo()
{
    if (ui->usrNameEdit->text().isEmpty())
        SetUsrInfoInitFlag(FieldHint);
}

void NewLoginWidget::JudgePwdInfo()
{
    if (ui->pwdEdit->text().isEmpty())
        SetPwdInfoInitFlag(FieldHint);
}

void NewLoginWidget::OnShowPwd()
{
    // Read before the switch: what was hidden until now is shown afterwards, so the same value
    // also picks the eye's picture.
    const bool hidden = ui->pwdEdit->echoMode() == QLineEdit::Password;
    ui->pwdEdit->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
    ui->btnPwdSeeNot->setStyleSheet(EyeStyle(hidden));
}

// The argument is ignored because the signal may come from either field; both are read afresh.
// With a name entered, a password of five characters leaves the button pale and the sixth makes it
// bright. The eye button follows the password's text alone.
void NewLoginWidget::UpdateCSS4LoginBtn(const QString&)
{
    ui->btnPwdSeeNot->setVisible(!ui->pwdEdit->text().isEmpty());
    const bool ready = m_dwPwdInfoInitFlag == FieldInput
        && ui->pwdEdit->text().size() >= kMinPasswordLength && m_dwUsrInfoInitFlag == FieldInput
        && !ui->usrNameEdit->text().isEmpty();
    SetStyleSheetIfChanged(
        ui->btnLogin, QString::fromLatin1(ready ? kLoginActiveStyle : kLoginPaleStyle));
}

// Refilling the list puts the choice back on "Auto": the configuration
// that just arrived decides the addresses again.
void NewLoginWidget::OnDownloadCfgFinished()
{
    ProfileSettings* settings = Nexus::GetSettings();
    if (!settings)
        return;
    // From here on OpenProxyDialog no longer asks for the configuration again.
    m_bConfigArrived = true;
    const QString operators = settings->m_strIspList;
    const QIcon icon(QStringLiteral(":resource/login/x1/best_network_icon.png"));
    // Emptying a filled list reports index -1, and the first item added becomes current and
    // reports 0. OnIspNodeChanged therefore sees a change and puts the default addresses back,
    // even if a node had been picked before.
    ui->comboBox->clear();
    ui->comboBox->addItem(icon, QStringLiteral("Auto"));
    // With a list of "A|B" the items are Auto at 0, A at 1 and B at 2. PinIspNode counts on this
    // shift by one, so nothing else may be put in front of the names.
    for (const QString& name : operators.split(QLatin1Char('|')))
        ui->comboBox->addItem(icon, name);
    FitNodeChoice();
    qDebug() << "into NewLoginWidget::OnDownloadCfgFinished, and update isp list:" << operators;
}

// The operators' names are read in full: the field grows with its widest
// item (from 100 up to 136 pixels, where the bar has room), and the open
// list is as wide as its widest item.
void NewLoginWidget::FitNodeChoice()
{
    QComboBox* choice = ui->comboBox;
    choice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A wish of 60 gives 100, 120 stays 120 and 180 gives 136. The field starts at 87 in the bar,
    // so it ends at 223 at the most, short of the network button at 255.
    choice->setFixedWidth(
        qBound(kNodeChoiceMinWidth, choice->sizeHint().width(), kNodeChoiceMaxWidth));
    QAbstractItemView* list = choice->view();
    // The frame takes room on both sides of the column: a column of 150 with a frame of 1 needs
    // 152. The open list may be wider than the closed field.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
}

void NewLoginWidget::OnIspNodeChanged(int index)
{
    // The index already in force is ignored, so the addresses are rewritten only on a real change.
    if (index == m_dwIspNodeIndex)
        return;
    m_dwIspNodeIndex = index;
    ProfileSettings* settings = Nexus::GetSettings();
    DataManager* dataManager = Nexus::GetDataManager();
    if (!settings || !dataManager)
        return;
    // "Auto" copies the three default addresses back and clears the mark that PinIspNode sets, so
    // that the network test may choose a node again.
    if (index == 0) {
        settings->m_strAppServerUrl = settings->m_strDefaultAppServerUrl.get();
        settings->m_strAgoraDynamicKeyURL = settings->m_strDefaultAgoraDynamicKeyURL.get();
        settings->m_strRegServerUrl = settings->m_strDefaultRegServerUrl.get();
        dataManager->m_dwNetworkTested = 0;
        qDebug() << "into NewLoginWidget::OnIspNodeChanged, index:" << 0
                 << ", and change to default host";
        return;
    }
    // PinIspNode uses the settings and the data manager without checking them; the test above is
    // its precondition.
    PinIspNode(index);
}

// Item `index` of the list stands for node `index` - 1 of the configuration;
// an index without a node changes nothing.
void NewLoginWidget::PinIspNode(int index)
{
    ProfileSettings* settings = Nexus::GetSettings();
    const QStringList nodes = settings->m_strClassroomServers.get().split(QLatin1Char('|'));
    // With three nodes the indexes 1 to 3 pass and pick nodes 0 to 2. The -1 reported by an
    // emptied list stops here.
    if (index < 1 || index > nodes.size())
        return;
    const QString node = nodes[index - 1];
    qDebug() << "into NewLoginWidget::OnIspNodeChanged, index:" << index << ", ispNode:" << node;
    // All three addresses are derived from the defaults, not from the current values, so going
    // from one node to another does not build on the node chosen before.
    settings->m_strAppServerUrl
        = NetworkTest::RepointedToNode(settings->m_strDefaultAppServerUrl, node);
    settings->m_strAgoraDynamicKeyURL
        = NetworkTest::RepointedToNode(settings->m_strDefaultAgoraDynamicKeyURL, node);
    settings->m_strRegServerUrl
        = NetworkTest::RepointedToNode(settings->m_strDefaultRegServerUrl, node);
    settings->m_strServerIp = node;
    // A node the user picked by hand must not be overridden by the automatic
    // choice the network test would make on entering a room.
    Nexus::GetDataManager()->m_dwNetworkTested = 1;
}

// A configuration that could not be fetched is asked for again through the
// settings just confirmed: without it nobody can log in.
void NewLoginWidget::OpenProxyDialog()
{
    ProxyDialog dialog;
    // The flag is read after the dialog has closed: exec() keeps events running, and a
    // configuration that arrived in the meantime makes another fetch needless.
    if (dialog.exec() != QDialog::Accepted || m_bConfigArrived)
        return;
    if (DataManager* dataManager = Nexus::GetDataManager()) {
        qDebug() << "NewLoginWidget, no server configuration yet: fetched again";
        dataManager->RefetchServConfig();
    }
}

// Sees each key before the field does. The state is therefore already FieldInput when the first
// character changes the text, and UpdateCSS4LoginBtn judges the button by the right state. The key
// is then passed on to the base class and still reaches the field.
bool NewLoginWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        if (watched == ui->usrNameEdit && m_dwUsrInfoInitFlag == FieldHint)
            SetUsrInfoInitFlag(FieldInput);
        if (watched == ui->pwdEdit && m_dwPwdInfoInitFlag == FieldHint) {
            ui->btnPwdSeeNot->show();
            SetPwdInfoInitFlag(FieldInput);
        }
        // The cast is valid only inside the KeyPress branch. Key_Return is the main key and
        // Key_Enter the one on the keypad; both count.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Enter in a filled name field goes on to the password, and taking the focus away also
        // sets off JudgeUsrInfo. Enter in the password field logs in directly, without the button,
        // once both fields have text.
        if (enter && watched == ui->usrNameEdit && !ui->usrNameEdit->text().isEmpty()
            && m_dwUsrInfoInitFlag == FieldInput) {
            ui->pwdEdit->setFocus(Qt::OtherFocusReason);
            ui->pwdEdit->end(false);
        }
        if (enter && watched == ui->pwdEdit && !ui->usrNameEdit->text().isEmpty()
            && !ui->pwdEdit->text().isEmpty())
            OnUsrLogin();
    }
    return QFrame::eventFilter(watched, event);
}

void NewLoginWidget::OnLoginFailMsg(const QString& text)
{
    // An empty text clears the line and hides the icon, which is how OnUsrLogin wipes the last
    // failure before a new attempt.
    ui->btnErrorIcon->setVisible(!text.isEmpty());
    ui->labelErrorMsg->setText(text);
}

void NewLoginWidget::SetLoginBusy(bool busy)
{
    // While busy the button does nothing, so no second request starts.
    ui->btnLogin->setText(busy ? QStringLiteral("正在登录") : QStringLiteral("登录"));
    // Disconnected in both cases, and only then connected again if wanted: two calls in a row with
    // false would otherwise leave two connections, and one click would log in twice.
    disconnect(ui->btnLogin, &QPushButton::clicked, this, &NewLoginWidget::OnUsrLogin);
    if (!busy)
        connect(ui->btnLogin, &QPushButton::clicked, this, &NewLoginWidget::OnUsrLogin);
}

// Empty means there is no address yet, be it for want of settings or of a configuration.
QString NewLoginWidget::LoginUrl() const
{
    ProfileSettings* settings = Nexus::GetSettings();
    return settings ? settings->m_strUserLoginUrl.get() : QString();
}

// Checks the fields, finds the address, posts the form and hands the reply to OnLoginReply, all in
// one call. A field in the hint state counts as empty whatever its text.
void NewLoginWidget::OnUsrLogin()
{
    if (ui->usrNameEdit->text().isEmpty() || m_dwUsrInfoInitFlag == FieldHint) {
        OnLoginFailMsg(QStringLiteral("用户名为空"));
        return;
    }
    if (ui->pwdEdit->text().isEmpty() || m_dwPwdInfoInitFlag == FieldHint) {
        OnLoginFailMsg(QStringLiteral("密码为空"));
        return;
    }
    // Every way out from here on has to give the button back with SetLoginBusy(false), or the user
    // cannot click it again.
    SetLoginBusy(true);
    OnLoginFailMsg(QString());
    QString url = LoginUrl();
    // With no address from the settings the backup of the configuration is read once, and the
    // address is then looked up again.
    if (url.isEmpty()) {
        if (DataManager* dataManager = Nexus::GetDataManager())
            dataManager->ReadServConfigBackup();
        url = LoginUrl();
    }
    if (url.isEmpty()) {
        // The button is given back: once the network settings let the
        // configuration through, the user logs in without a restart.
        OnLoginFailMsg(QStringLiteral("获取配置异常,关闭后重试"));
        SetLoginBusy(false);
        return;
    }
    MultipartBody body;
    body.AddText(QStringLiteral("form-data; name=\"username\" "),
        WithoutWhitespace(ui->usrNameEdit->text()));
    body.AddText(
        QStringLiteral("form-data; name=\"password\""), WithoutWhitespace(ui->pwdEdit->text()));
    // The client lives only in this call, so the reply is judged before it goes out of scope;
    // OnLoginReply must not keep the pointer.
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.Request(QUrl(url), HttpClient::KindPost, &body);
    OnLoginReply(client.Reply());
    SetLoginBusy(false);
}

// Every failure that carries no message of the service says that the
// network failed: the user must not be left with a silent button.
void NewLoginWidget::OnLoginReply(QNetworkReply* reply)
{
    if (!reply) {
        OnLoginFailMsg(QString::fromUtf8(kNetworkError));
        return;
    }
    // A transport failure is settled before the body is looked at; the details go to the log and
    // the user gets the general text.
    if (reply->error() != QNetworkReply::NoError) {
        qWarning() << "OnUserLogin error:" << ReplyErrorText(reply);
        OnLoginFailMsg(QString::fromUtf8(kNetworkError));
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    // Reading before the checks does no harm: object() of a document that is no object is empty,
    // and the missing value turns into an empty string in the log line.
    const QJsonValue code = document.object().value(QStringLiteral("returncode"));
    // The body may carry tokens: only its verdict is logged.
    qDebug() << "NewLoginWidget login reply, returncode:" << code.toString()
             << "parse:" << error.errorString();
    // The verdict has to be a string. A `returncode` sent as a number is handled like a broken
    // answer, since toString() would give nothing to compare.
    if (error.error != QJsonParseError::NoError || !document.isObject() || !code.isString()) {
        qWarning() << "error, shoud json object";
        OnLoginFailMsg(QString::fromUtf8(kNetworkError));
        return;
    }
    if (code.toString() != QLatin1String("SUCCESS")) {
        const QJsonValue message = document.object().value(QStringLiteral("message"));
        if (message.isString())
            OnLoginFailMsg(message.toString());
        return;
    }
    // If `data` is missing or is no object, AcceptLogin receives an empty object.
    AcceptLogin(document.object().value(QStringLiteral("data")).toObject());
}

void NewLoginWidget::AcceptLogin(const QJsonObject& data)
{
    DataManager* dataManager = Nexus::GetDataManager();
    // Without a main window there is nowhere to go on to, so the answer is dropped before anything
    // is stored.
    if (!m_pMainWindow || !dataManager)
        return;
    // Kept as typed, blanks included, whereas the request carried the name without them. The saved
    // copy is what ShowLoginWindow fills in at the next start.
    const QString typedName = ui->usrNameEdit->text();
    dataManager->m_strUserName = typedName;
    // The service sends the number as text: "1042" becomes 1042.
    dataManager->m_dwUserId = data.value(QStringLiteral("userId")).toString().toInt(nullptr, 10);
    dataManager->m_strSchoolId = data.value(QStringLiteral("schoolId")).toString();
    SetUserDefaultsText(QString::fromLatin1(kUserNameKey), typedName);
    SecretStore& secrets = SecretStore::Instance();
    if (ui->checkBox->isChecked())
        secrets.Write(QString::fromLatin1(kPasswordKey), ui->pwdEdit->text());
    else
        secrets.Remove(QString::fromLatin1(kPasswordKey)); // not to be filled in again
    // Must stay last: the main window is called directly and may read the user's data before this
    // call returns.
    EnterLobby();
}

void NewLoginWidget::EnterLobby()
{
    // The method is looked up by name at run time, so this code needs no knowledge of the main
    // window's class, but the name and the int argument must match there; a mismatch does not fail
    // to compile. The direct connection runs the method before invokeMethod returns.
    QMetaObject::invokeMethod(
        m_pMainWindow, "UpdateLoginProgress", Qt::DirectConnection, Q_ARG(int, LoginPhaseLoggedIn));
}

void NewLoginWidget::OnSNSLogin() { }

// The ticket is a credential: it is sent, never logged. An answer that names
// no user logs nobody in.
void NewLoginWidget::OnSNSPageUrlChanged(const QUrl& url)
{
    // Only an address that contains both marks carries a ticket; others are passed over without a
    // word.
    const QString text = url.toString();
    if (!text.contains(QLatin1String("sso")) || !text.contains(QLatin1String("ticket=")))
        return;
    qDebug() << "enter OnSNSPageUrlChanged, and url:" << RedactedUrl(url);
    emit SNSLoginSuccess();
    // Built as JSON, so that no ticket can change the request's shape.
    QJsonObject request;
    // Fully decoded, so the service gets the ticket itself and not its form in the address:
    // "a%2Bb" is sent as "a+b".
    request.insert(QStringLiteral("ticket"),
        QUrlQuery(url).queryItemValue(QStringLiteral("ticket"), QUrl::FullyDecoded));
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    const QString signOn = ServiceHosts::SignOnUrl();
    QByteArray answer;
    // The answer is filled in by this call. If it stays empty, it is no valid JSON, and
    // AcceptTicketAnswer stops at its first check.
    HttpClient::execJsonRequest(
        signOn + QStringLiteral("/login/ticket"), QStringLiteral("POST"), body, answer);
    qDebug() << "enter OnSNSPageUrlChanged, answer of" << answer.size() << "bytes";
    AcceptTicketAnswer(answer);
}

void NewLoginWidget::AcceptTicketAnswer(const QByteArray& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "getUidAndSchoolId4WxLogin error:" << error.errorString();
        return;
    }
    if (!document.isObject()) {
        qWarning() << "getUidAndSchoolId4WxLogin error, shoud json object";
        return;
    }
    bool number = false;
    const QJsonObject user = document.object();
    // `number` turns true only for a whole decimal number that fits an int: "1042" passes, while
    // "12x", an empty text or a missing field do not, and nobody is logged in.
    const int userId = user.value(QStringLiteral("userId")).toString().toInt(&number, 10);
    DataManager* dataManager = Nexus::GetDataManager();
    if (!number || !m_pMainWindow || !dataManager) {
        qWarning() << "getUidAndSchoolId4WxLogin error, no user in the answer";
        return;
    }
    // Both values are in place before EnterLobby, as in AcceptLogin. The saved name and the
    // keyring are left alone, since no name or password was typed on this way.
    dataManager->m_dwUserId = userId;
    dataManager->m_strSchoolId = user.value(QStringLiteral("schoolId")).toString();
    EnterLobby();
}

void NewLoginWidget::OnPwdForgetLinkJump()
{
    OpenWebPage(QStringLiteral("/password/forget"));
}

void NewLoginWidget::OnRegisterLinkJump()
{
    // The site as named, port and all: a local service on a port of its own
    // is referred to where it answers.
    const QUrl site(ServiceHosts::WebSiteUrl());
    // scheme() and authority() keep the port, so a site on port 8080 is named with :8080 in the
    // referrer.
    OpenWebPage(QStringLiteral("/register/fp"),
        QStringLiteral("referrer=%1://%2/").arg(site.scheme(), site.authority()));
}

void NewLoginWidget::OnHelpLinkJump()
{
    OpenWebPage(QStringLiteral("/help/meeting/help.html"));
}
