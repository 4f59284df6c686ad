/*
 * Fills the video pane with the teacher's avatar, name and like count, read afresh from the
 * DataManager at each showing. OnShowTeacherInfo does the whole work of attaching, sizing and
 * filling, and UpdateUI repeats it while the panel is not hidden. OnDownloadFinished puts a
 * readable avatar in place or asks for another download, with the retries counted per teacher
 * until OnCleanUp.
 */
#include "media/TeacherInfo.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/PeerText.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "core/Utilities.h"
#include "data/DataManager.h"
#include "widgets/DPIWidget4RoundPixmap.h"
#include "widgets/FormPlacement.h"
#include "widgets/PixmapPaint.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An avatar that keeps arriving unreadable is fetched again this often.
constexpr int kMaxAvatarRetries = 3;
constexpr int kLabelHeight = 18;
constexpr int kLikeButtonSide = 24;

} // namespace

TeacherInfo::TeacherInfo(QWidget* pane)
    : m_pPane(pane)
    , m_pAvatar(new DPIWidget4RoundPixmap(this))
    , m_pName(new QLabel(this))
    , m_pLikeCount(new QPushButton(this))
    , m_pLikeButton(new QPushButton(QStringLiteral("赞"), this))
{
    setObjectName(QStringLiteral("TEACHER_INFO"));
    setStyleSheet(
        QStringLiteral("#TEACHER_INFO{background:%1;border-bottom-width: 1px;"
                       "border-bottom-color: rgb(236,236,236);border-bottom-style: solid;}")
            .arg(QStringLiteral("#FAFBFC")));
    m_pAvatar->setStyleSheet(QStringLiteral("border:0px;"));
    m_pName->setStyleSheet(QStringLiteral("color:#343434; font:16px Microsoft YaHei UI;"));
    m_pName->setTextFormat(Qt::PlainText);
    m_pLikeButton->setStyleSheet(
        QStringLiteral("color:#666666;font:16px Microsoft YaHei UI;border:0px;"));
    m_pLikeCount->setStyleSheet(
        QStringLiteral("color:#666666;font:16px Microsoft YaHei UI;border:0px;"));
    // Emitting UpdateUI from another thread is possible: Qt then queues the call to the panel's
    // own thread.
    connect(this, &TeacherInfo::UpdateUI, this, &TeacherInfo::OnUpdateUI);
    // isHidden() is what OnUpdateUI and OnDownloadFinished go by, so the panel starts out hidden
    // until OnShowTeacherInfo shows it.
    hide();
    BuildLayout();
}

void TeacherInfo::StyleLikeButton(bool liked)
{
    const QString picture = liked ? QStringLiteral("like_hover.png") : QStringLiteral("like.png");
    // The picture's name is joined in directly, which leaves the %1 places to WithScaleLabel. The
    // new sheet replaces the one from the constructor, font and colour included.
    m_pLikeButton->setStyleSheet(WithScaleLabel(
        QStringLiteral("QPushButton{image: url(:resource/like/%1/") + picture
            + QStringLiteral(");border:0px solid red;}QPushButton::hover{image: "
                             "url(:resource/like/%1/like_hover.png);border:0px;}"),
        Nexus::GetSettings()));
}

void TeacherInfo::BuildLayout()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addSpacing(20);
    row->addWidget(m_pName);
    row->addSpacing(10);
    row->addStretch(6);
    row->addWidget(m_pLikeButton);
    row->addWidget(m_pLikeCount);
    row->addSpacing(20);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretches share out the spare height 4 : 2 : 1. Of 70 spare pixels, 40 go above the
    // avatar, 20 between it and the name row, and 10 below.
    column->addStretch(4);
    column->addWidget(m_pAvatar, 0, Qt::AlignCenter);
    column->addSpacing(10);
    column->addStretch(2);
    column->addLayout(row);
    column->addStretch(1);
}

void TeacherInfo::SetLikeCount(int count)
{
    m_pLikeCount->setText(QString::number(count));
}

void TeacherInfo::OnShowTeacherInfo()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager || !m_pPane)
        return;
    // Comes before the geometry, which is relative to the parent, and before show(), which would
    // open a separate window for a panel without one.
    AdoptChild(this, m_pPane);
    setGeometry(0, 0, m_pPane->width() - 1, m_pPane->height());
    // All sizes follow the pane: one 301 pixels wide gives a panel of 300, an avatar of 100 and a
    // name cut at 150.
    const int side = width() / 3;
    m_pAvatar->setFixedSize(side, side);
    m_pAvatar->setImagePath(dataManager->m_strTeacherAvatar);
    m_pAvatar->update();
    const QString name = dataManager->m_strTeacherName;
    m_pName->setText(ElideToWidth(m_pName->font(), name, width() / 2));
    // The label may show a shortened name, so the tool tip is made from the full one.
    m_pName->setToolTip(PeerText::ToolTip(name));
    m_pName->setFixedHeight(kLabelHeight);
    m_pName->adjustSize();
    // OnHideTeacherInfo hides the name by itself, and showing the panel alone would not bring it
    // back.
    m_pName->show();
    m_pLikeButton->setFixedSize(kLikeButtonSide, kLikeButtonSide);
    SetLikeCount(dataManager->m_dwLikeCount);
    m_pLikeCount->setFixedHeight(kLabelHeight);
    m_pLikeCount->show();
    m_pAvatar->show();
    show();
}

void TeacherInfo::OnUpdateUI()
{
    // isHidden() is false for a panel that is merely inside a hidden pane, so its contents are
    // kept current there too.
    if (!isHidden())
        OnShowTeacherInfo();
}

void TeacherInfo::OnHideTeacherInfo()
{
    hide();
    m_pName->hide();
}

// The panel holds nothing of a lesson but the avatar's retries.
void TeacherInfo::OnCleanUp()
{
    // Forgetting the teacher as well gives the next lesson its full number of retries, even with
    // the same teacher.
    m_strRetriedTeacher.clear();
    m_dwAvatarRetries = 0;
}

void TeacherInfo::OnDownloadFinished()
{
    const DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager)
        return;
    const QString path = dataManager->m_strTeacherAvatar;
    if (PixmapPaint::IsReadable(path)) {
        m_pAvatar->setImagePath(path);
        // A hidden panel needs no repaint now; OnShowTeacherInfo sets the path and repaints when
        // it is shown.
        if (!isHidden())
            m_pAvatar->update();
        return;
    }
    const QString teacher = dataManager->m_strTeacherId;
    // The count belongs to one teacher, so a change of teacher starts it again at zero.
    if (teacher != m_strRetriedTeacher) {
        m_strRetriedTeacher = teacher;
        m_dwAvatarRetries = 0;
    }
    // Unreadable files one to three each ask for another download; the fourth ends here, which
    // keeps a broken picture from being fetched endlessly.
    if (m_dwAvatarRetries >= kMaxAvatarRetries) {
        qDebug() << "into TeacherInfo::OnDownloadFinish, the avatar stays unreadable; no more "
                    "retries, head path:"
                 << path;
        return;
    }
    // Raised before the request, so that an answer arriving during the emit already meets the new
    // count.
    ++m_dwAvatarRetries;
    qDebug() << "into TeacherInfo::OnDownloadFinish, and pixmap is null, and will make retry "
                "download, and head path:"
             << path;
    if (DownldManager* downloads = Nexus::GetDownldManager())
        emit downloads->retryDownload(DownloadTypeTeacherAvatar, teacher);
}
