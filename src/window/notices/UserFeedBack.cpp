/*
 * Asks the user for a star rating, a comment and anonymity on the way out, and posts them as JSON.
 * The dialog result tells the ways out apart: direct exit accepts, submit rejects, and the
 * inherited ways back give BackToLesson. An event filter on the stars and the comment box turns
 * presses and focus changes into the score and the hint state, and the submit button is connected
 * only while a star is chosen. Posting is a separate step: OnFeedbackAndDirectExt reads the score,
 * comment and tick the dialog still holds.
 */
#include "window/notices/UserFeedBack.h"

#include "app/Nexus.h"
#include "core/AutoTimeOutEventLoop.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "widgets/FormPlacement.h"

#include <QCheckBox>
#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPushButton>
#include <QTextEdit>

namespace {

constexpr int kStars = 5;

// Put into the comment box as real text, not as a placeholder, so the hint flag is what tells it
// from the user's words.
const char kFeedbackHint[]
    = "请对老师授课与软件进行评价和建议~(您的反馈有助于我们为您提供更好的服务)";
const char kHintStyle[] = "border:0px;color:#aaaaaa;font:16px Microsoft YaHei;";
const char kInputStyle[] = "border:0px;color:#333333;font: 16px Microsoft YaHei;";
// Holds two placeholders: StarStyle fills the second with the image name and leaves the first to
// WithScaleLabel. Both rules use the same image, so hovering does not change a star.
const char kStarStyle[]
    = "QPushButton{image: url(:resource/close/%1/%2);border:0px;background-color:#ffffff;}"
      "QPushButton::hover{image: url(:resource/close/%1/%2);background-color:#ffffff;;border:0px;}";
const char kSubmitInactive[] = "QPushButton{background-color: #ff9999;border-radius: 5px;"
                               "color: #ffffff;font:18px Microsoft YaHei;}";
const char kSubmitActive[]
    = "QPushButton{background-color: #f74945;border: 1px solid #ff554d;border-radius: 5px;"
      "color: #ffffff;font:18px Microsoft YaHei;}"
      "QPushButton::hover{background-color: #ff5459;border: 1px solid #c5c5c5;"
      "border-radius: 5px;color: #ffffff;font:18px Microsoft YaHei;}";
const char kCheckBoxStyle[]
    = "QCheckBox { border:0px; color:#666666;font:14px Microsoft YaHei;} "
      "QCheckBox::indicator {width: 16px;height: 16px; } "
      "QCheckBox::indicator:unchecked {image: url(:resource/login/%1/uncheck.png); } "
      "QCheckBox::indicator:unchecked:disabled {  image: url(:resource/login/%1/uncheck.png);} "
      "QCheckBox::indicator:unchecked:hover {image: url(:resource/login/%1/uncheck-hover.png); } "
      "QCheckBox::indicator:checked {image: url(:resource/login/%1/checked.png); } "
      "QCheckBox::indicator:indeterminate {image: url(:resource/login/%1/uncheck.png); }";
const char kExitStyle[]
    = "QPushButton\n{\nborder:1px solid #d4d4d4;\nborder-radius:4px;\nbackground-color:#ffffff;\n"
      "color:#666666;\nfont:18px Microsoft YaHei;\n}\nQPushButton::hover\n{\n"
      "border:1px solid #f74945;\nborder-radius:4px;\nbackground-color:#f74945;\n"
      "color:#ffffff;\nfont:18px Microsoft YaHei;\n}\n\n";

QString StarStyle(bool lit)
{
    return WithScaleLabel(
        QString::fromLatin1(kStarStyle)
            .replace(QLatin1String("%2"),
                lit ? QLatin1String("has_feedback.png") : QLatin1String("wait_feedback.png")),
        Nexus::GetSettings());
}

// Places a form child and makes its designed size its minimum: it may grow but not shrink below
// the given rectangle.
template <typename T>
T* MinForm(QWidget* parent, const char* name, const QRect& geometry, const QString& text = {})
{
    T* widget = PlaceFormChild<T>(parent, name, geometry, text);
    widget->setMinimumSize(geometry.size());
    return widget;
}

} // namespace

// Builds the dialog's widgets and keeps plain pointers to those needed later. The widgets belong
// to their Qt parents, so deleting a Form frees only this struct.
struct UserFeedBack::Form
{
    QPushButton* stars[kStars];
    QFrame* scoreList;
    QTextEdit* feedbackEdit;
    QPushButton* btnExit;
    QPushButton* btnCommit;
    QCheckBox* checkBox;

    explicit Form(QDialog* dialog)
    {
        const QString labelStyle
            = QStringLiteral("border:0px;\ncolor:#333333;\nfont:18px Microsoft YaHei;");
        MinForm<QLabel>(
            dialog, "descLabel", QRect(135, 39, 280, 28), QStringLiteral("您的建议对我们很重要"))
            ->setStyleSheet(
                QStringLiteral("border:0px;\ncolor:#333333;\nfont:28px Microsoft YaHei;"));
        MinForm<QLabel>(dialog, "descLabel2", QRect(51, 107, 82, 17), QStringLiteral("老师授课"))
            ->setStyleSheet(labelStyle);
        BuildStars(dialog);
        MinForm<QLabel>(
            dialog, "descLabel2_2", QRect(51, 231, 180, 18), QStringLiteral("授课/软件意见和建议"))
            ->setStyleSheet(labelStyle);
        auto* frame = PlaceFormChild<QFrame>(dialog, "feedbackFrame", QRect(51, 269, 439, 108));
        frame->setFixedSize(frame->size());
        frame->setStyleSheet(QStringLiteral("border:1px solid  #e5e5e5;\nborder-radius: 4px;\n"
                                            "color:#aaaaaa;\nfont:16px Microsoft YaHei;"));
        feedbackEdit = PlaceFormChild<QTextEdit>(frame, "feedbackEdit", QRect(16, 16, 406, 76));
        feedbackEdit->setFixedSize(feedbackEdit->size());
        feedbackEdit->setFocusPolicy(Qt::StrongFocus);
        btnExit = MinForm<QPushButton>(
            dialog, "btnExit", QRect(110, 401, 136, 48), QStringLiteral("直接退出"));
        btnExit->setStyleSheet(QString::fromLatin1(kExitStyle));
        btnCommit = MinForm<QPushButton>(
            dialog, "btnCommit", QRect(294, 401, 136, 48), QStringLiteral("提交并退出"));
        for (QPushButton* button : { btnExit, btnCommit })
            button->setCursor(Qt::PointingHandCursor);
        // Gets a plain style here; OnShowDialog replaces it with the one that has the scaled tick
        // images.
        checkBox = PlaceFormChild<QCheckBox>(
            dialog, "checkBox", QRect(227, 477, 180, 20), QStringLiteral("对老师同学匿名"));
        checkBox->setFixedSize(checkBox->size());
        checkBox->setStyleSheet(QStringLiteral("color:#999999;font:12px Microsoft YaHei;"));
    }

    void BuildStars(QDialog* dialog)
    {
        scoreList = PlaceFormChild<QFrame>(dialog, "scoreList", QRect(113, 144, 330, 50));
        scoreList->setFixedSize(scoreList->size());
        scoreList->setStyleSheet(
            QStringLiteral("#scoreList\n{\nborder:0px;\nbackground-color:#ffffff;\n}"));
        auto* holder = PlaceFormChild<QWidget>(scoreList, "layoutWidget", QRect(0, 0, 323, 49));
        auto* row = new QHBoxLayout(holder);
        row->setObjectName(QStringLiteral("horizontalLayout"));
        // Five stars of 49 and four gaps of 18 take 317 pixels, which fits the holder's 323.
        row->setSpacing(18);
        row->setContentsMargins(0, 0, 0, 0);
        for (int i = 0; i < kStars; ++i) {
            stars[i] = new QPushButton(holder);
            // Names count from 1, so they match the score a star stands for: score1 to score5.
            stars[i]->setObjectName(QStringLiteral("score%1").arg(i + 1));
            stars[i]->setFixedSize(49, 47);
            row->addWidget(stars[i]);
        }
    }
};

UserFeedBack::UserFeedBack(QWidget* parent)
    : ExitFeedbackDialog(parent)
    , ui(nullptr)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(540, 520);
    setObjectName(QStringLiteral("UserFeedBack"));
    setStyleSheet(QStringLiteral(
        "#UserFeedBack\n{\nborder:1px solid #e5e5e5;\nbackground-color:#ffffff;\n}"));
    // Everything below reaches the widgets through ui, so the form comes first; the back button is
    // then raised over it.
    ui = new Form(this);
    PlaceBackButton(12);
    StyleSubmit(false);
    // Draws all the stars unlit and sets the score to 0, which the later check for a first choice
    // depends on.
    OnScoreBtnPressed(0);
    for (QPushButton* star : ui->stars)
        star->installEventFilter(this);
    // Installed after the first styling, once the score has a defined value for the filter to
    // change.
    ui->feedbackEdit->installEventFilter(this);
    connect(this, &UserFeedBack::FeedBackInfoInitFlagChanged, this,
        &UserFeedBack::OnFeedBackInfoInitFlagChanged);
    // Submit is not connected here: OnScoreBtnPressed does it with the first star.
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::accept);
}

UserFeedBack::~UserFeedBack()
{
    // The widgets themselves go with the dialog as its children.
    delete ui;
}

QPushButton* UserFeedBack::Star(int n) const
{
    // Counts from 1, as the score does; a number outside 1 to 5 gives null.
    return n >= 1 && n <= kStars ? ui->stars[n - 1] : nullptr;
}

QPushButton* UserFeedBack::ExitButton() const
{
    return ui->btnExit;
}

QPushButton* UserFeedBack::SubmitButton() const
{
    return ui->btnCommit;
}

QTextEdit* UserFeedBack::CommentBox() const
{
    return ui->feedbackEdit;
}

QCheckBox* UserFeedBack::AnonymousBox() const
{
    return ui->checkBox;
}

// Stores the flag before it signals, so whoever handles the signal already sees the new state. The
// slot connected in the constructor then changes the box.
void UserFeedBack::SetFeedBackInfoInitFlag(int flag)
{
    m_dwFeedBackInfoInitFlag = flag;
    emit FeedBackInfoInitFlagChanged(flag);
}

// Both known states replace the whole content of the box, so entering either one discards what was
// typed. Any other flag leaves the box alone.
void UserFeedBack::OnFeedBackInfoInitFlagChanged(int flag)
{
    if (flag == CommentHint) {
        ui->feedbackEdit->setStyleSheet(QString::fromLatin1(kHintStyle));
        ui->feedbackEdit->setPlainText(QString::fromUtf8(kFeedbackHint));
    } else if (flag == CommentInput) {
        ui->feedbackEdit->setStyleSheet(QString::fromLatin1(kInputStyle));
        ui->feedbackEdit->setPlainText(QString());
    }
}

// Changes the look only. The pale button is not disabled; it does nothing because its click is not
// connected until a star is chosen.
void UserFeedBack::StyleSubmit(bool active)
{
    ui->btnCommit->setStyleSheet(QString::fromLatin1(active ? kSubmitActive : kSubmitInactive));
}

// Makes n the score and lights the first n stars: 3 lights indexes 0 to 2 and leaves 3 and 4
// unlit. With 0 it clears the stars but touches neither the submit button's look nor its
// connection, which ResetChoice handles.
void UserFeedBack::OnScoreBtnPressed(int n)
{
    if (n > kStars)
        return;
    if (n > 0) {
        // Connects only on the step from no star to some star. Going from 3 to 5 must not add a
        // second connection, so this test has to run before the score is overwritten below.
        if (m_dwTeacherScore == 0)
            connect(ui->btnCommit, &QPushButton::clicked, this, &QDialog::reject);
        StyleSubmit(true);
    }
    for (int i = 0; i < kStars; ++i)
        ui->stars[i]->setStyleSheet(StarStyle(i < n));
    m_dwTeacherScore = n;
}

// Watches without consuming: whatever happens here, the event goes on to the base class, so stars
// and box still react as usual.
bool UserFeedBack::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A star is chosen by gaining focus as well as by a press, so moving through the stars with
    // the keyboard rates too. Losing focus applies that star's number again.
    const bool starEvent = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::FocusIn || type == QEvent::FocusOut;
    for (int i = 0; i < kStars && starEvent; ++i) {
        if (watched == ui->stars[i])
            OnScoreBtnPressed(i + 1);
    }
    // Leaving the box empty brings the hint back, and entering it while the hint shows clears it.
    // Typed text survives both, because the flag then says input and the box is not empty.
    if (watched == ui->feedbackEdit) {
        if (type == QEvent::FocusOut && ui->feedbackEdit->toPlainText().isEmpty())
            SetFeedBackInfoInitFlag(CommentHint);
        else if (type == QEvent::FocusIn && m_dwFeedBackInfoInitFlag == CommentHint)
            SetFeedBackInfoInitFlag(CommentInput);
    }
    return ExitFeedbackDialog::eventFilter(watched, event);
}

void UserFeedBack::OnShowDialog()
{
    if (!PrepareToggledPopup(this, Nexus::GetMainWindow()))
        return;
    // Set at each showing, so the tick images follow the scale in the settings at that time.
    ui->checkBox->setStyleSheet(
        WithScaleLabel(QString::fromLatin1(kCheckBoxStyle), Nexus::GetSettings()));
    raise();
    show();
    // Showing hands the focus back to the star (or the comment box) that
    // had it last time, and a star that gets the focus is chosen: the reset
    // comes after, so the dialog always opens with no star and the hint.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // Clearing the focus above can itself send a focus-out to a star, which the filter counts as a
    // choice, so ResetChoice must stay the last step.
    TakeKeys();
    ResetChoice();
}

void UserFeedBack::ResetChoice()
{
    // The submit connection exists exactly while the score is not 0, so the old score has to be
    // tested before it is cleared. Left in place, the connection would let submit work without a
    // star, and the next choice would add a second one.
    if (m_dwTeacherScore != 0)
        disconnect(ui->btnCommit, &QPushButton::clicked, this, &QDialog::reject);
    m_dwTeacherScore = 0;
    StyleSubmit(false);
    SetFeedBackInfoInitFlag(CommentHint);
    // The score is already 0, so this call only redraws the stars unlit.
    OnScoreBtnPressed(m_dwTeacherScore);
}

void UserFeedBack::OnHideDialog()
{
    hide();
}

// Fills the school and lesson into a copy of the address template from the settings: a template
// ending in {schoolId}/{sessionId} with 7 and 42 ends in 7/42. Without settings the result is
// empty. The data manager is used unchecked here and in RatingBody; OnFeedbackAndDirectExt tests
// it first.
QString UserFeedBack::RatingUrl() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    const ProfileSettings* settings = Nexus::GetSettings();
    QString url = settings ? settings->m_strCommentAddUrl.get() : QString();
    return url.replace(QLatin1String("{schoolId}"), dataManager->m_strSchoolId.get())
        .replace(QLatin1String("{sessionId}"), dataManager->m_strLessonId.get());
}

// Builds the compact JSON to post. Four stars, no tick and an untouched comment box give
// teacherScore 4, anonymous 0 as a number rather than a boolean, and no description at all.
QByteArray UserFeedBack::RatingBody() const
{
    const DataManager* dataManager = Nexus::GetDataManager();
    QJsonObject body {
        { QStringLiteral("schoolId"), dataManager->m_strSchoolId.get() },
        { QStringLiteral("sessionId"), dataManager->m_strLessonId.get() },
        { QStringLiteral("userId"), dataManager->m_dwUserId.load() },
        { QStringLiteral("teacherScore"), m_dwTeacherScore },
        { QStringLiteral("anonymous"), ui->checkBox->isChecked() ? 1 : 0 },
    };
    const QString comment = ui->feedbackEdit->toPlainText();
    // The hint is ordinary text in the box, so without the flag test it would be posted as the
    // user's own comment.
    if (m_dwFeedBackInfoInitFlag != CommentHint && !comment.isEmpty())
        body.insert(QStringLiteral("description"), comment);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Posts the rating and waits for the answer. It does not look at how the dialog ended: a chosen
// star is enough to post, and with no star it returns before any request is made. The outcome is
// only logged, so the caller learns nothing of a failure and nothing is sent again.
void UserFeedBack::OnFeedbackAndDirectExt()
{
    if (!Nexus::GetDataManager())
        return;
    if (m_dwTeacherScore == 0) {
        qDebug() << "into OnFeedbackAndDirectExt score is 0";
        return;
    }
    // Address and body are both built before the wait, so a change to the dialog during it cannot
    // alter what is sent.
    const QString url = RatingUrl();
    const QByteArray body = RatingBody();
    qDebug() << "into UserFeedBack::OnFeedbackAndDirectExt url:" << url
             << ",array:" << QString::fromUtf8(body);
    auto* network = new QNetworkAccessManager(this);
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    AutoTimeOutEventLoop loop(network->post(request, body));
    // Holds this method until the loop ends; the error and the body below are read only after
    // that.
    loop.exec();
    // An empty answer counts as a failure even when no network error is reported.
    if (loop.error() != 0 || loop.m_body.isEmpty()) {
        qDebug() << "OnFeedbackAndDirectExt failed! err:" << loop.errorString()
                 << QString::fromUtf8(loop.m_body);
    } else {
        QJsonParseError parseError;
        // Parsed only to choose the log line; the content of the answer is not acted on.
        QJsonDocument::fromJson(loop.m_body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            qDebug() << "OnFeedbackAndDirectExt error:" << parseError.errorString();
        else
            qDebug() << "OnFeedbackAndDirectExt response" << QString::fromUtf8(loop.m_body);
    }
    // The manager was made for this one post. Without this it would stay, as a child of the
    // dialog, until the dialog is destroyed.
    network->deleteLater();
}
