/*
 * Builds the teacher's exit dialog from fixed coordinates and a table of three cards, each with an
 * icon, a link and a description. The links open web forms and leave the dialog running; the
 * continue button accepts it, and the inherited ways back end it with BackToLesson. OnShowDialog
 * works as a toggle over the main window. A card's index ties together its table row, its icon
 * image and the slot its link is connected to.
 */
#include "window/notices/TeacherFeedBack.h"

#include "app/Nexus.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/WebLink.h"
#include "widgets/FormPlacement.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

// One feedback card as laid out by BuildCard.
struct Card
{
    // In the dialog's coordinates.
    QRect frame;
    // Relative to the card's frame, not to the dialog.
    QRect description;
    // Caption of the link button, not an address; the page is chosen by the slot connected to it.
    const char* link;
    // Its lines are broken by hand to suit the description's width.
    const char* text;
};

// The order is fixed by more than looks: row 0 goes with the student form, row 1 with the software
// form and row 2 with the teaching form, through the connections in the constructor. Swapping rows
// alone would put captions over the wrong links.
const Card kCards[] = {
    { QRect(32, 140, 200, 192), QRect(24, 110, 184, 51), "学员问题反馈及建议",
        "学员的学习情况和上课情\n况,方便教务跟进服务哈" },
    { QRect(246, 140, 200, 192), QRect(24, 115, 184, 61), "软件问题反馈及建议",
        "软件异常情况及新功能建\n议,方便我们提供更好的产\n品体验哦" },
    { QRect(459, 139, 200, 192), QRect(24, 116, 184, 61), "教学问题反馈及建议",
        "课程课件是否合理或有误\n方便咱们提供更好的教学\n质量哦" },
};
// Object names of the descriptions, indexed like kCards. They don't follow the card numbers, so
// they can't be built from the index as the other names are.
const char* const kDescriptionNames[] = { "feedbackEdit", "feedbackEdit_3", "feedbackEdit_4" };

const char kCardStyle[]
    = "QFrame\n{\nborder:1px solid  #e5e5e5;\nborder-radius: 4px;\ncolor:#aaaaaa;\n"
      "font:16px Microsoft YaHei;\n}\nQFrame::hover\n{\nborder:1px solid  red;\n"
      "border-radius: 4px;\ncolor:#aaaaaa;\nfont:16px Microsoft YaHei;\n}";
const char kFeedbackLinkStyle[]
    = "QPushButton\n{\nborder:0px;\ncolor:#333333;\nfont:16px Microsoft YaHei;\n}\n"
      "QPushButton::hover\n{\nborder:0px;\ncolor:#006eff;\n"
      "font:16px Microsoft YaHei;\n}\n";
const char kContinueStyle[]
    = "QPushButton\n{\nborder:1px solid #f74945;\nborder-radius:4px;\nbackground-color:#f74945;\n"
      "color:#ffffff;\nfont:18px Microsoft YaHei;\n}\nQPushButton::hover\n{\n"
      "border:1px solid #ff9999;\nborder-radius:4px;\nbackground-color:#ff9999;\n"
      "color:#ffffff;\nfont:18px Microsoft YaHei;\n}\n\n";
const char kTitleStyle[] = "border:0px;\ncolor:#333333;\nfont:18px Microsoft YaHei;";

} // namespace

TeacherFeedBack::TeacherFeedBack(QWidget* parent)
    : ExitFeedbackDialog(parent)
{
    setWindowFlags(Qt::FramelessWindowHint);
    setFixedSize(693, 451);
    setObjectName(QStringLiteral("TeacherFeedBack"));
    // The selector by object name keeps the border and background on the dialog itself; a bare
    // rule would reach its children too.
    setStyleSheet(QStringLiteral(
        "#TeacherFeedBack\n{\nborder:1px solid #e5e5e5;\nbackground-color:#ffffff;\n}"));
    auto* top = PlaceFormChild<QFrame>(this, "topFrame", QRect(1, 1, 691, 54));
    top->setMinimumSize(691, 54);
    top->setMaximumSize(693, 54);
    top->setStyleSheet(QStringLiteral("#topFrame\n{\nborder:0px;\nbackground-color:#f2f2f2;\n}"));
    auto* title = PlaceFormChild<QLabel>(
        top, "descLabel", QRect(302, 20, 90, 18), QStringLiteral("退出前反馈"));
    auto* line = PlaceFormChild<QLabel>(this, "descLabel_2", QRect(157, 80, 380, 20),
        QStringLiteral("老师上课辛苦了,您的反馈对我们十分重要"));
    for (QLabel* label : { title, line }) {
        label->setMinimumSize(label->size());
        label->setStyleSheet(QString::fromUtf8(kTitleStyle));
    }
    // Fills m_pLinks, which the connections below read, so it has to run before them.
    for (int card = 0; card < 3; ++card)
        BuildCard(card);
    m_pContinue = PlaceFormChild<QPushButton>(
        this, "btnCommit", QRect(267, 369, 160, 48), QStringLiteral("继续退出"));
    m_pContinue->setMinimumSize(136, 48);
    m_pContinue->setCursor(Qt::PointingHandCursor);
    m_pContinue->setStyleSheet(QString::fromUtf8(kContinueStyle));
    // Has to come after the header strip is made: that strip is a later sibling and would cover
    // the button, which PlaceBackButton raises. At 17 the button of 20 sits in the middle of the
    // 54 pixel strip, and its x is 693 - 17 - 20 = 656.
    PlaceBackButton(17);
    connect(m_pContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pLinks[0], &QPushButton::clicked, this, &TeacherFeedBack::OnLinkeJump4Stu);
    connect(m_pLinks[1], &QPushButton::clicked, this, &TeacherFeedBack::OnLinkeJump4Software);
    connect(m_pLinks[2], &QPushButton::clicked, this, &TeacherFeedBack::OnLinkeJump4Teach);
}

// Takes an index from 0 to 2 and does not check it. Object names and icon files count from 1, so
// card 0 gives feedbackFrame1, icon1, btnLink1 and feedback1.png.
void TeacherFeedBack::BuildCard(int card)
{
    const Card& spec = kCards[card];
    const QByteArray number = QByteArray::number(card + 1);
    auto* frame = PlaceFormChild<QFrame>(this, ("feedbackFrame" + number).constData(), spec.frame);
    frame->setFixedSize(spec.frame.size());
    frame->setStyleSheet(QString::fromUtf8(kCardStyle));
    auto* icon
        = PlaceFormChild<QPushButton>(frame, ("icon" + number).constData(), QRect(4, 4, 68, 68));
    // The card's number is joined in by hand so that the placeholder in the path is left for
    // WithScaleLabel.
    icon->setStyleSheet(
        WithScaleLabel(QStringLiteral("QPushButton{image: url(:resource/close/%1/feedback")
                + QString::number(card + 1)
                + QStringLiteral(".png);border:0px;background-color:#ffffff;}"),
            Nexus::GetSettings()));
    m_pLinks[card] = PlaceFormChild<QPushButton>(frame, ("btnLink" + number).constData(),
        QRect(30, 80, 144, 17), QString::fromUtf8(spec.link));
    m_pLinks[card]->setMinimumSize(144, 17);
    m_pLinks[card]->setCursor(Qt::PointingHandCursor);
    m_pLinks[card]->setStyleSheet(QString::fromUtf8(kFeedbackLinkStyle));
    auto* description = PlaceFormChild<QLabel>(
        frame, kDescriptionNames[card], spec.description, QString::fromUtf8(spec.text));
    description->setMinimumSize(154, 42);
    description->setMaximumSize(1540, 422);
    description->setStyleSheet(
        QStringLiteral("border:0px;\ncolor:#aaaaaa;\nfont:14px Microsoft YaHei;"));
}

QPushButton* TeacherFeedBack::LinkButton(int card) const
{
    // Counts cards from 1, unlike m_pLinks: 1 gives the student link, while 0 or 4 gives null.
    return card >= 1 && card <= 3 ? m_pLinks[card - 1] : nullptr;
}

void TeacherFeedBack::OnShowDialog()
{
    // A false result ends the call here, so a click that closes the open dialog does not raise and
    // show it again.
    if (!PrepareToggledPopup(this, Nexus::GetMainWindow()))
        return;
    raise();
    show();
    // After show(), so that the dialog itself holds the focus and plain Escape reaches its key
    // handler.
    TakeKeys();
}

void TeacherFeedBack::OnHideDialog()
{
    hide();
}

void TeacherFeedBack::OnLinkeJump4Stu()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::StudentForm));
}

void TeacherFeedBack::OnLinkeJump4Software()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::SoftwareForm));
}

void TeacherFeedBack::OnLinkeJump4Teach()
{
    WebLink::Open(WebLink::SitePage(WebLink::Page::TeachingForm));
}
