#include "lobby/RoomEntryWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/HttpClient.h"
#include "core/JsonNumber.h"
#include "core/LogRedaction.h"
#include "core/ProfileSettings.h"
#include "data/DataManager.h"
#include "data/LobbyUrl.h"
#include "data/ServiceReply.h"
#include "platform/SecretStore.h"
#include "widgets/FormPlacement.h"
#include "widgets/PaintedCard.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Kept in the keyring (SecretStore), never in the settings file.
const char kRoomPasswordKey[] = "ROOM_PASSWORD_KEY";
const char kHint[] = "请输入教室密码";
const char kRoomNetworkError[] = "网络连接异常";
constexpr int kShadow = kCardShadow; // the margin around the card that holds its shadow

const char kPasswordInputStyle[]
    = "border:0px;color:#333333;background-color:#ffffff;font:15px Microsoft YaHei;";
const char kPasswordHintStyle[]
    = "border:0px;color:#aaaaaa;background-color:#ffffff;;font:15px Microsoft YaHei;";

// The service answers with milliseconds; the lesson keeps whole seconds.
qint64 secondsOf(const QJsonValue& milliseconds)
{
    return JsonNumber::ToInt64(milliseconds, JsonNumber::Fraction::Dropped).value_or(0) / 1000;
}

} // namespace

struct RoomEntryWidget::Form
{
    QPushButton* btnTitle;
    QFrame* usrNameFrame;
    QLineEdit* roomPwdEdit;
    QLineEdit* errMsgNotify;
    QPushButton* btnLogin;
    QPushButton* btnClose;

    void setupUi(QFrame* card);
};

void RoomEntryWidget::Form::setupUi(QFrame* card)
{
    card->setObjectName(QStringLiteral("RoomEntryWidget"));
    card->setWindowTitle(QStringLiteral("Frame"));
    card->setFixedSize(377, 326);
    card->setFrameShape(QFrame::StyledPanel);
    card->setFrameShadow(QFrame::Raised);
    card->setStyleSheet(QStringLiteral("#RoomEntryWidget\n{\nbackground-color: rgb(255, 255, "
                                       "255);\nborder: 3px solid #ffffff;\nborder-radius:0px;\n}"));

    btnTitle = PlaceFormChild<QPushButton>(
        card, "btnTitle", { 98, 46, 195, 30 }, QString::fromUtf8(kHint));
    btnTitle->setFixedSize(195, 30);
    btnTitle->setFocusPolicy(Qt::NoFocus);
    btnTitle->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#333333;\nfont:26px Microsoft YaHei;\n"));

    usrNameFrame = PlaceFormChild<QFrame>(card, "usrNameFrame", { 25, 137, 327, 55 });
    usrNameFrame->setFixedSize(327, 55);
    usrNameFrame->setFrameShape(QFrame::StyledPanel);
    usrNameFrame->setFrameShadow(QFrame::Raised);
    usrNameFrame->setStyleSheet(QStringLiteral("border:1px solid  #dddddd;\nborder-radius: "
                                               "2px;\ncolor:#aaaaaa;\nfont:16px Microsoft YaHei;"));

    roomPwdEdit = PlaceFormChild<QLineEdit>(usrNameFrame, "roomPwdEdit", { 12, 18, 261, 16 });
    roomPwdEdit->setMinimumHeight(16);
    roomPwdEdit->setMaximumSize(16777215, 15);
    roomPwdEdit->setFocusPolicy(Qt::StrongFocus);
    roomPwdEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
    roomPwdEdit->setText(QString::fromUtf8(kHint));
    roomPwdEdit->setStyleSheet(QStringLiteral(
        "border:0px;\ncolor:#aaaaaa;\nfont:16px Microsoft YaHei;\nbackground-color:#ffffff;"));

    // A 15 px font needs a line of about 22 px: the form's 15 px line cut the
    // lower half of every message off. The line fills the gap between the
    // field and the button, and spans the field's width.
    errMsgNotify = PlaceFormChild<QLineEdit>(card, "errMsgNotify", { 36, 195, 305, 26 });
    errMsgNotify->setFixedHeight(26);
    errMsgNotify->setFocusPolicy(Qt::NoFocus);
    errMsgNotify->setStyleSheet(QStringLiteral("border:0px;\ncolor: rgb(255, 0, 0);\nfont:15px "
                                               "Microsoft YaHei;\nbackground-color:#ffffff;"));

    btnLogin = PlaceFormChild<QPushButton>(
        card, "btnLogin", { 25, 223, 327, 55 }, QStringLiteral("进入教室"));
    btnLogin->setFixedSize(327, 55);
    btnLogin->setFocusPolicy(Qt::NoFocus);
    btnLogin->setCursor(Qt::PointingHandCursor);
    btnLogin->setStyleSheet(QStringLiteral(
        "QPushButton{background-color: #f74945;border: 1px solid #f74945;border-radius: 2px;"
        "color: rgb(255,255,255);font:20px Microsoft YaHei;}"
        "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;}"));

    btnClose = PlaceFormChild<QPushButton>(card, "btnClose", { 336, 24, 17, 17 });
    btnClose->setFixedSize(17, 17);
    btnClose->setFocusPolicy(Qt::NoFocus);
    btnClose->setCursor(Qt::PointingHandCursor);
    btnClose->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/menubar/x1.75/close.png);border:0px;}"));
}

RoomEntryWidget::RoomEntryWidget(QWidget* parent)
    : QFrame(parent)
    , ui(new Form)
    , m_pCardFrame(new QFrame(this))
{
    ui->setupUi(m_pCardFrame);
    resize(m_pCardFrame->width() + 2 * kShadow, m_pCardFrame->height() + 2 * kShadow);
    m_pCardFrame->move(kShadow, kShadow);
    connect(ui->btnLogin, &QPushButton::clicked, this, &RoomEntryWidget::OnUsrLogin);
    connect(this, &RoomEntryWidget::PwdInfoInitFlagChanged, this,
        &RoomEntryWidget::OnPwdInfoInitFlagChanged);
    connect(ui->btnClose, &QPushButton::clicked, this, &RoomEntryWidget::hide);
    ui->roomPwdEdit->installEventFilter(this);
}

RoomEntryWidget::~RoomEntryWidget()
{
    delete ui;
}

void RoomEntryWidget::SetPwdInfoInitFlag(int state)
{
    m_dwPwdInfoInitFlag = state;
    emit PwdInfoInitFlagChanged(state);
}

void RoomEntryWidget::ShowOrHide()
{
    if (!PrepareToggledPopup(this, Nexus::GetMainWindow()))
        return;
    FillRememberedPassword();
    raise();
    show();
}

// The keyring answers when it can: what the user typed meanwhile wins.
void RoomEntryWidget::FillRememberedPassword()
{
    const QString asked = ui->roomPwdEdit->text();
    SecretStore::Instance().Read(
        QString::fromLatin1(kRoomPasswordKey), this, [this, asked](const QString& password) {
            if (password.isEmpty() || ui->roomPwdEdit->text() != asked)
                return;
            ui->roomPwdEdit->setText(password);
            ui->roomPwdEdit->setFocus(Qt::OtherFocusReason);
            SetPwdInfoInitFlag(FieldInput);
        });
}

bool RoomEntryWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->roomPwdEdit) {
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool key = event->type() == QEvent::KeyPress;
        // The hint is the field's own text: it goes before the click or the
        // typed character takes effect.
        if ((press || key) && m_dwPwdInfoInitFlag == FieldHint) {
            SetPwdInfoInitFlag(FieldInput);
            ui->roomPwdEdit->clear();
        }
        if (key) {
            const int code = static_cast<QKeyEvent*>(event)->key();
            if ((code == Qt::Key_Return || code == Qt::Key_Enter)
                && !ui->roomPwdEdit->text().isEmpty())
                OnUsrLogin();
        }
    }
    return QFrame::eventFilter(watched, event);
}

void RoomEntryWidget::OnPwdInfoInitFlagChanged(int state)
{
    if (state == FieldInput) {
        ui->roomPwdEdit->setStyleSheet(QString::fromLatin1(kPasswordInputStyle));
    } else if (state == FieldHint) {
        ui->roomPwdEdit->setStyleSheet(QString::fromLatin1(kPasswordHintStyle));
        ui->roomPwdEdit->setPlaceholderText(QString::fromUtf8(kHint));
    }
}

void RoomEntryWidget::ShowMessage(const QString& text)
{
    ui->errMsgNotify->setText(text);
    ui->errMsgNotify->show();
}

// While busy the button does nothing, so no second request starts. Idle, it
// keeps saying what it does ("进入教室"): the user is logged in already, so
// "登录" after a failed attempt would name the wrong action.
void RoomEntryWidget::SetBusy(bool busy)
{
    ui->btnLogin->setText(busy ? QStringLiteral("登录中") : QStringLiteral("进入教室"));
    disconnect(ui->btnLogin, &QPushButton::clicked, this, &RoomEntryWidget::OnUsrLogin);
    if (!busy)
        connect(ui->btnLogin, &QPushButton::clicked, this, &RoomEntryWidget::OnUsrLogin);
}

int RoomEntryWidget::OnUsrLogin()
{
    SetBusy(true);
    ui->errMsgNotify->clear();
    if (ui->roomPwdEdit->text().isEmpty() || m_dwPwdInfoInitFlag == FieldHint) {
        ShowMessage(QStringLiteral("密码为空"));
        SetBusy(false);
        return ServiceReply::OutcomeSuccess;
    }
    QString password = ui->roomPwdEdit->text();
    password.remove(QRegularExpression(QStringLiteral("\\s")));
    const int result = RequestRoom(password);
    SetBusy(false);
    return result;
}

// The password travels in the address's path: this dialog logs neither the
// address nor the password, only the configured template.
int RoomEntryWidget::RequestRoom(const QString& password)
{
    ProfileSettings* settings = Nexus::GetSettings();
    const QString urlTemplate = settings ? settings->m_strUserRoomInfoUrl.get() : QString();
    qDebug() << "in RoomEntryWidget::OnUsrLogin, and url template:" << Redacted(urlTemplate);
    const QString url = LobbyUrl::Fill(urlTemplate, { { QStringLiteral("{password}"), password } });
    HttpClient client;
    client.m_dwResultMode = HttpClient::ResultInReply;
    client.m_bSecretAddress = true; // the room password is part of the path
    client.Request(QUrl(url, QUrl::TolerantMode), HttpClient::KindGet, nullptr);
    return JudgeReply(client.Reply());
}

// A failure without a message of the service says that the network failed:
// the user must not be left with a silent button.
int RoomEntryWidget::JudgeReply(QNetworkReply* reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError) {
        // The reply's error text would name the address, and so the password.
        qWarning() << "RoomEntryWidget::OnUsrLogin error:" << (reply ? int(reply->error()) : -1)
                   << "HTTP status:"
                   << (reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
                             : 0);
        ShowMessage(QString::fromUtf8(kRoomNetworkError));
        return ServiceReply::OutcomeUnusable;
    }
    const QByteArray body = reply->readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "RoomEntryWidget::OnUsrLogin error:" << error.errorString();
        ShowMessage(QString::fromUtf8(kRoomNetworkError));
        return ServiceReply::OutcomeUnusable;
    }
    if (!document.isObject()) {
        qWarning() << "RoomEntryWidget::OnUsrLogin error, shoud json object";
        ShowMessage(QString::fromUtf8(kRoomNetworkError));
        return ServiceReply::OutcomeUnusable;
    }
    // The answer names the room's password: the log gets it masked.
    qDebug().noquote() << " RoomEntryWidget::OnUsrLogin replay msg:"
                       << ServiceReply::Judge(ServiceReply::PlainObject, body).LoggableText();
    JudgeAnswer(document.object());
    return ServiceReply::OutcomeSuccess;
}

void RoomEntryWidget::JudgeAnswer(const QJsonObject& answer)
{
    const QJsonValue code = answer.value(QStringLiteral("returncode"));
    if (!code.isString()) {
        ShowMessage(QString::fromUtf8(kRoomNetworkError));
        return;
    }
    if (code.toString() != QLatin1String("SUCCESS")) {
        const QJsonValue message = answer.value(QStringLiteral("message"));
        if (message.isString())
            ShowMessage(message.toString());
        return;
    }
    const QJsonValue data = answer.value(QStringLiteral("data"));
    EnterRoom(data.isObject() ? data.toObject() : answer);
}

void RoomEntryWidget::EnterRoom(const QJsonObject& fields)
{
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !Nexus::GetMainWindow())
        return;
    const QJsonObject room = fields.value(QStringLiteral("room")).toObject();
    dataManager->m_strRoomId = room.value(QStringLiteral("roomNo")).toString();
    dataManager->m_strLessonId = fields.value(QStringLiteral("sessionId")).toString();
    dataManager->m_strLessonName = fields.value(QStringLiteral("sessionName")).toString();
    dataManager->m_startTm = secondsOf(fields.value(QStringLiteral("startTime")));
    dataManager->m_endTm = secondsOf(fields.value(QStringLiteral("endTime")));
    dataManager->m_strTeacherId = fields.value(QStringLiteral("teacherId")).toString();
    dataManager->m_strRoomPwd = room.value(QStringLiteral("password")).toString();
    // A room without a school of its own stays in the current school: an
    // empty id would leave the user in no school at all.
    const QString schoolId = fields.value(QStringLiteral("schoolId")).toString();
    if (!schoolId.isEmpty() && schoolId != dataManager->m_strSchoolId.get())
        dataManager->GetUserInfoBySchoolId(schoolId);
    SecretStore::Instance().Write(QString::fromLatin1(kRoomPasswordKey), ui->roomPwdEdit->text());
    emit Nexus::Instance()->UpdateLoginProgress(LoginPhaseEnterByRoomPassword);
}

// The card floats over the lobby; the margin is painted as a fading shadow so
// it reads as raised without a window-manager shadow, which frameless
// windows do not get.
void RoomEntryWidget::paintEvent(QPaintEvent*)
{
    PaintCard(this);
}
