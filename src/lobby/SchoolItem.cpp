#include "lobby/SchoolItem.h"

#include "classroom/DataManager.h"
#include "core/Nexus.h"
#include "lobby/SchoolEntryWidget.h"
#include "lobby/SchoolList.h"
#include "lobby/SchoolWebLink.h"
#include "widgets/DPIWidget4RectPixmap.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

// Lessons up to the end of 2019 (Beijing time) could be entered at most an
// hour before their start.
constexpr qint64 kEarlyEntryCutOff = 1577807999;
constexpr qint64 kEntryWindowSeconds = 3600;

const char kEnterStyle[]
    = "QPushButton{ background-color: #f74945;border: 1px solid #f74945;border-radius: 2px;"
      "color: rgb(255, 255, 255);font:18px Microsoft YaHei;}"
      "QPushButton::hover{ background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 2px;color: rgb(255, 255, 255);font:18px Microsoft YaHei;}";

QLabel* StyledLabel(QWidget* parent, const char* style)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

SchoolItem::SchoolItem(QWidget* parent)
    : QWidget(parent)
    , m_pPicture(new DPIWidget4RectPixmap(this))
    , m_pTag(new QPushButton(this))
    , m_pTime(StyledLabel(this, "color: #666666;font:16px Microsoft YaHei;"))
    , m_pTimeCaption(StyledLabel(this, "color: #666666;font:16px Microsoft YaHei;"))
    , m_pTitle(StyledLabel(this, "color: #333333;font:20px Microsoft YaHei;"))
    , m_pTeacher(StyledLabel(this, "color: #666666;font:16px Microsoft YaHei;"))
    , m_pHint(StyledLabel(this,
          "color: #ffffff;border-radius: 4px;background-color:rgba(0,0,0,0.7);"
          "font:16px Microsoft YaHei;"))
    , m_pEnter(new QPushButton(this))
    , m_pDetails(new QPushButton(this))
{
    setObjectName(QStringLiteral("SchoolItem"));
    setStyleSheet(QStringLiteral("#SchoolItem{border:0px;}"));
    m_pPicture->setStyleSheet(QStringLiteral("border:1px solid #e5e5e5; border-radius:2px;"));
    m_pTag->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:#f2f2f2; border:6px solid #f2f2f2;border-radius: 12px;"
        "color: #666666;font:13px Microsoft YaHei;}"));
    m_pHint->setAlignment(Qt::AlignCenter);
    m_pHint->setText(QStringLiteral("课前1小时才能进入哦~"));
    m_pEnter->setCursor(Qt::PointingHandCursor);
    m_pEnter->setStyleSheet(QString::fromLatin1(kEnterStyle));
    m_pDetails->setCursor(Qt::PointingHandCursor);
    m_pDetails->setStyleSheet(QStringLiteral(
        "border: 0px;background-color:#ffffff;color: #666666;font:14px Microsoft YaHei;"));
    connect(m_pEnter, &QPushButton::clicked, this, &SchoolItem::OnRoomEntry);
    connect(m_pDetails, &QPushButton::clicked, this, &SchoolItem::OnRoomDetails);
    m_pEnter->installEventFilter(this);
}

SchoolItem::~SchoolItem() = default;

void SchoolItem::Fill(const LessonRow& row)
{
    m_strDetailsUrl = row.pageTemplate;
    m_strSessionId = row.sessionId;
    m_startTm = row.startTm;
    m_pTag->setText(row.typeTag);
    m_pTime->setText(row.timeText);
    if (!row.timeStyle.isEmpty())
        m_pTime->setStyleSheet(row.timeStyle);
    if (!row.enterStyle.isEmpty())
        m_pEnter->setStyleSheet(row.enterStyle);
    m_pTitle->setText(row.lessonName);
    m_pTeacher->setText(row.teacherText);
    m_pDetails->setText(row.moreText);
    m_pEnter->setText(row.enterText);
    m_bLeave = row.onLeave;
    m_strHeadPath = row.headPath;
}

bool SchoolItem::EntryOpen() const
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return m_startTm > kEarlyEntryCutOff || now >= m_startTm
        || m_startTm - now <= kEntryWindowSeconds;
}

bool SchoolItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pEnter && event->type() == QEvent::Enter) {
        if (EntryOpen()) {
            // Once open it stays open: the check is not made again.
            m_pEnter->setStyleSheet(QString::fromLatin1(kEnterStyle));
            m_pEnter->removeEventFilter(this);
        } else {
            m_pHint->show();
        }
    } else if (watched == m_pEnter && event->type() == QEvent::Leave && m_pHint->isVisible()) {
        m_pHint->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void SchoolItem::OnRoomEntry()
{
    if (m_bLeave)
        return;
    if (DataManager* dataManager = Nexus::GetDataManager())
        emit dataManager->RoomEntry(m_strSessionId);
}

void SchoolItem::OnRoomDetails()
{
    auto* lobby = qobject_cast<SchoolEntryWidget*>(Nexus::GetPane(Nexus::Pane::SchoolEntryWidget));
    QDesktopServices::openUrl(SchoolWebLink::Resolve(
        m_strDetailsUrl, lobby ? lobby->SchoolProfile() : QString(), m_strSessionId));
}

void SchoolItem::OnDownloadFinished()
{
    m_pPicture->setImagePath(m_strHeadPath);
    m_pPicture->update();
    m_pPicture->show();
}

void SchoolItem::SetupLayout(SchoolList* list)
{
    const int width = list->width();
    resize(width, kHeight);
    move(0, 0);
    m_pPicture->setGeometry(10, 12, 199, 150);
    m_pTime->setGeometry(270, 103, 400, 20);
    m_pTimeCaption->setGeometry(227, 103, 44, 20);
    m_pTimeCaption->setText(QStringLiteral("时间: "));
    m_pTag->setGeometry(227, 55, 60, 25);
    m_pTeacher->setGeometry(227, 133, 200, 20);
    m_pTitle->setGeometry(227, 22, 600, 22);
    m_pTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pEnter->setGeometry(width - 147, 54, 120, 38);
    m_pEnter->setVisible(!m_pEnter->text().isEmpty());
    m_pHint->setGeometry(584, 15, 184, 32);
    m_pHint->hide();
    m_pDetails->setGeometry(width - 129, 103, 84, 16);
    for (QWidget* child : { static_cast<QWidget*>(m_pTime), static_cast<QWidget*>(m_pTimeCaption),
             static_cast<QWidget*>(m_pTag), static_cast<QWidget*>(m_pTeacher),
             static_cast<QWidget*>(m_pTitle), static_cast<QWidget*>(m_pDetails) })
        child->show();
    show();
}
