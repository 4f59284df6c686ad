/*
 * Builds, fills and lays out the widgets that lesson rows share. The constructor gives the
 * children their default styles, FillCommon puts in the texts and any style the row data brings,
 * and LayoutCommon places everything and decides from the texts which buttons show, so filling has
 * to come first. The picture takes its own path: FillCommon only keeps its file name, and
 * OnDownloadFinished loads it.
 */
#include "lobby/LessonItem.h"

#include "widgets/DPIWidget4RectPixmap.h"

#include <QLabel>
#include <QPushButton>

namespace {

const char kActionStyle[]
    = "QPushButton{ background-color: #f74945;border: 1px solid #f74945;border-radius: 2px;"
      "color: rgb(255, 255, 255);font:18px Microsoft YaHei;}"
      "QPushButton::hover{ background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 2px;color: rgb(255, 255, 255);font:18px Microsoft YaHei;}";
const char kGreyText[] = "color: #666666;font:16px Microsoft YaHei;";
constexpr int kPictureWidth = 199;
constexpr int kPictureHeight = 150;

// A QLabel guesses the text format by default. With plain text a lesson named "<b>Maths</b>" shows
// its tags as typed instead of turning bold.
QLabel* StyledLabel(QWidget* parent, const char* style)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QString::fromLatin1(style));
    label->setTextFormat(Qt::PlainText); // the service's lesson texts
    return label;
}

} // namespace

LessonItem::LessonItem(const QString& objectName, QWidget* parent)
    : QWidget(parent)
{
    // Created in stacking order: the buttons lie above the labels.
    m_pPicture = new DPIWidget4RectPixmap(this);
    // A button used as a badge: no click is connected to it here.
    m_pTag = new QPushButton(this);
    m_pTime = StyledLabel(this, kGreyText);
    // The row writes this text itself from the lesson's times, and marks a
    // lesson of today up in colour.
    m_pTime->setTextFormat(Qt::AutoText);
    m_pTimeCaption = StyledLabel(this, kGreyText);
    m_pTitle = StyledLabel(this, "color: #333333;font:20px Microsoft YaHei;");
    m_pTeacher = StyledLabel(this, kGreyText);
    m_pAction = new QPushButton(this);
    m_pDetails = new QPushButton(this);
    setObjectName(objectName);
    // The id selector limits the rule to the row itself, so the children keep their own borders.
    // It matches only while the object name stays the same.
    setStyleSheet(QStringLiteral("#%1{border:0px;}").arg(objectName));
    m_pPicture->setStyleSheet(QStringLiteral("border:1px solid #e5e5e5; border-radius:2px;"));
    // The lesson's picture is read no larger than it is shown.
    m_pPicture->setDecodeSize(QSize(kPictureWidth, kPictureHeight));
    m_pTag->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:#f2f2f2; border:6px solid #f2f2f2;border-radius: 12px;"
        "color: #666666;font:13px Microsoft YaHei;}"));
    m_pAction->setCursor(Qt::PointingHandCursor);
    m_pAction->setStyleSheet(QString::fromLatin1(kActionStyle));
    m_pDetails->setCursor(Qt::PointingHandCursor);
    m_pDetails->setStyleSheet(QStringLiteral(
        "border: 0px;background-color:#ffffff;color: #666666;font:14px Microsoft YaHei;"));
}

LessonItem::~LessonItem() = default;

void LessonItem::FillCommon(const LessonRow& row)
{
    m_strSessionId = row.sessionId;
    m_pTag->setText(row.typeTag);
    m_pTime->setText(row.timeText);
    // An empty style leaves the current one in place, so filling a row again does not by itself
    // return to the default look.
    if (!row.timeStyle.isEmpty())
        m_pTime->setStyleSheet(row.timeStyle);
    if (!row.enterStyle.isEmpty())
        m_pAction->setStyleSheet(row.enterStyle);
    m_pTitle->setText(row.lessonName);
    m_pTeacher->setText(row.teacherText);
    m_pDetails->setText(row.moreText);
    m_pAction->setText(row.enterText);
    m_strHeadPath = row.headPath;
}

// Puts back the built-in style after FillCommon has replaced it with one from the row data.
void LessonItem::RestoreActionStyle()
{
    m_pAction->setStyleSheet(QString::fromLatin1(kActionStyle));
}

void LessonItem::OnDownloadFinished()
{
    m_pPicture->setImagePath(m_strHeadPath);
    m_pPicture->update();
    m_pPicture->show();
}

void LessonItem::LayoutCommon(int width, const QRect& timeGeometry)
{
    // The list gives each entry a size hint of the same kHeight, so row and entry stay equally
    // tall.
    resize(width, kHeight);
    move(0, 0);
    m_pPicture->setGeometry(10, 12, kPictureWidth, kPictureHeight);
    m_pTime->setGeometry(timeGeometry);
    m_pTimeCaption->setGeometry(227, 103, 44, 20);
    m_pTimeCaption->setText(QStringLiteral("时间: "));
    m_pTag->setGeometry(227, 55, 60, 25);
    m_pTeacher->setGeometry(227, 133, 200, 20);
    m_pTitle->setGeometry(227, 22, 600, 22);
    m_pTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The two buttons are measured from the right edge and share a centre line at width - 87: 147
    // less half of 120, and 129 less half of 84. In a row 900 wide the main button spans 753 to
    // 873.
    m_pAction->setGeometry(width - 147, 54, 120, 38);
    m_pDetails->setGeometry(width - 129, 103, 84, 16);
    for (QWidget* child : { static_cast<QWidget*>(m_pTime), static_cast<QWidget*>(m_pTimeCaption),
             static_cast<QWidget*>(m_pTag), static_cast<QWidget*>(m_pTeacher),
             static_cast<QWidget*>(m_pTitle) })
        child->show();
    // A button without text would be a blank area that still takes clicks.
    m_pAction->setVisible(!m_pAction->text().isEmpty());
    m_pDetails->setVisible(!m_pDetails->text().isEmpty());
    show();
}
