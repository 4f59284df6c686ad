/*
 * Draws one page row and turns mouse input on it into calls on the owning list and signals of the
 * lesson's data. The list fills in the public fields first, then calls UpdateUI, which lays out
 * the parts and picks between blank picture, page picture and loading animation. Pictures are not
 * read here: they come in through ShowPicture, and a failed download through OnDownloadFailed. The
 * teacher's page is a shared state, held in the list's m_pTeacherPage, which ShowPageFocus sets
 * and the callers must keep to one row.
 */
#include "whiteboard/courseware/PresentationItem.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "whiteboard/courseware/PresentationList.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/RoundProgressBar.h"

#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

const QString PresentationItem::kUploadPlaceholder = QStringLiteral("uploadShow.png");

namespace {

const char kBlankThumbnail[] = ":/resource/courselist/blank.png";
const char kLoading[] = ":/resource/courselist/small_loading.gif";

// The %1 stays in the path here; it is WithScaleLabel that receives the finished style text
// together with the profile settings.
QString ButtonImageStyle(const char* image)
{
    return WithScaleLabel(QStringLiteral("QPushButton{image: url(:resource/courselist/%1/")
            + QLatin1String(image) + QStringLiteral(");background:rgba(255,72,68,0%);}"),
        Nexus::GetSettings());
}

} // namespace

PresentationItem::PresentationItem(QWidget* parent)
    : QWidget(parent)
    , m_pThumbnail(new DPIWidget4RectPixmap(this))
{
    m_pThumbnail->m_drawStylePrimitive = true;
    // A page of any shape sits whole in the 4:3 frame, not squashed into it.
    m_pThumbnail->m_keepAspect = true;
    // Wider than any list column's thumbnail: a row keeps a small copy of
    // its page, not the whole picture.
    m_pThumbnail->setDecodeSize(QSize(200, 150));
    m_pPageNumLabel = new QLabel(this);
    // A child of the thumbnail, not of the row, so its position counts from the thumbnail's corner
    // and it moves along with it.
    m_pPageFocusLabel = new QLabel(m_pThumbnail);
    m_pDelButton = new QPushButton(this);
    m_pRefreshButton = new QPushButton(this);
    m_pDelButton->setCursor(Qt::PointingHandCursor);
    m_pRefreshButton->setCursor(Qt::PointingHandCursor);
    m_pRefreshButton->hide();
    connect(m_pRefreshButton, &QPushButton::clicked, this, &PresentationItem::OnRefresh);
    connect(m_pDelButton, &QPushButton::clicked, this, &PresentationItem::OnDeleteItem);
    // Both filters end in the one eventFilter below: presses come from the thumbnail, enter and
    // leave from the row itself.
    m_pThumbnail->installEventFilter(this);
    installEventFilter(this);
    setObjectName(QStringLiteral("PresentationItem"));
    setStyleSheet(QStringLiteral("#PresentationItem{border:0px;}"));
    m_pThumbnail->setStyleSheet(
        QStringLiteral("QLabel{border:1px solid rgb(229, 229, 229);}"
                       "QLabel:hover{ border:1px solid rgb(54, 189, 111) }"));
    m_pDelButton->setStyleSheet(ButtonImageStyle("courseware_icon_close.png"));
    m_pRefreshButton->setStyleSheet(ButtonImageStyle("refresh.png"));
    m_pPageNumLabel->setStyleSheet(QStringLiteral("font:9px;border:0px;color:rgb(80,80,80);"));
    m_pDelButton->hide();
}

PresentationItem::~PresentationItem()
{
    // The movie is created without a parent, so no parent widget deletes it.
    delete m_pLoadingMovie;
}

bool PresentationItem::IsBlankPage() const
{
    // Only the part after the last slash counts: ":/resource/courselist/blank.png" is a blank
    // page, "a/notblank.png" is not.
    return m_strHeadPath.section(QLatin1Char('/'), -1) == QLatin1String("blank.png");
}

bool PresentationItem::IsUploadPlaceholder() const
{
    return m_strHeadPath == kUploadPlaceholder;
}

bool PresentationItem::Loading() const
{
    return m_pLoadingMovie && m_pThumbnail->movie() == m_pLoadingMovie;
}

void PresentationItem::UpdateUI(PresentationList* list)
{
    qDebug() << "\n into  PresentationItem::UpdateUI, and headPath:" << m_strHeadPath;
    if (!list)
        return;
    // The row is the list view's widget of its row: the view places and
    // sizes it. Moved here it would leave its row for the list's top.
    const int listWidth = list->width();
    // The frame is 4:3 with 15 pixels free on each side: a list 230 wide gives a thumbnail of 200
    // by 150. ThumbnailHeight in the list's code uses the same formula for the row height, so the
    // two must change together.
    const double thumbHeight = (listWidth - 30) * 0.75;
    m_pThumbnail->setFixedSize(listWidth - 30, int(thumbHeight));
    m_pThumbnail->move(15, 0);
    LayoutProgressBar();
    ShowImageState();
    m_pThumbnail->update();
    m_pThumbnail->show();
    m_pDelButton->resize(16, 16);
    // The 15 is the thumbnail's left margin. With a thumbnail 200 wide the button starts at 199
    // and ends at 215, flush with the thumbnail's right edge.
    m_pDelButton->move(m_pThumbnail->width() - m_pDelButton->width() + 15, 0);
    m_pDelButton->hide();
    m_pPageNumLabel->resize(13, 13);
    m_pRefreshButton->move((width() - m_pRefreshButton->width()) / 2,
        (m_pThumbnail->height() - m_pRefreshButton->height()) / 2);
    m_pPageNumLabel->move(0, 0);
    // Each layout takes the strip off, so a caller that lays out the teacher's page has to call
    // ShowPageFocus after this, not before.
    m_pPageFocusLabel->hide();
    show();
}

void PresentationItem::LayoutProgressBar()
{
    // A ring at 100 has been hidden by the list's OnUploadProgress; going on would show it again
    // at the next layout.
    if (!m_pProgressBar || m_pProgressBar->value() == 100)
        return;
    m_pProgressBar->resize(60, 60);
    m_pProgressBar->move((m_pThumbnail->width() - m_pProgressBar->width()) / 2,
        (m_pThumbnail->height() - m_pProgressBar->height()) / 2);
    m_pProgressBar->setStyleSheet(QStringLiteral("background:rgb(255,255,255);"));
    m_pProgressBar->setDecimalPlaces(0);
    m_pProgressBar->setShape(RoundProgressBar::ShapeArc);
    m_pProgressBar->setOutlineWidth(9);
    m_pProgressBar->setProgressWidth(6);
    m_pProgressBar->show();
}

// A blank page is the compiled-in blank picture; any other page shows the
// loading animation until its picture could be read.
void PresentationItem::ShowImageState()
{
    if (IsBlankPage()) {
        m_pThumbnail->setImagePath(QString::fromLatin1(kBlankThumbnail));
        return;
    }
    if (m_pThumbnail->hasImage()) {
        StopLoading();
        return;
    }
    if (!m_pLoadingMovie)
        m_pLoadingMovie = new QMovie(QString::fromLatin1(kLoading));
    m_pThumbnail->setMovie(m_pLoadingMovie);
    // Takes the thumbnail's current size, which is why UpdateUI sets that size before it comes
    // here.
    m_pLoadingMovie->setScaledSize(m_pThumbnail->size());
    m_pLoadingMovie->start();
}

// Marks this row as the teacher's page both on screen and in the list. It does not take the strip
// off the row that had it before: callers do that first, while m_pTeacherPage still points to that
// row.
void PresentationItem::ShowPageFocus()
{
    qDebug() << "\n into PresentationItem::ShowPageFocus";
    m_pPageFocusLabel->setStyleSheet(
        QStringLiteral("font:12px;background-color: rgb(54, 189, 111);border:0px;color:#ffffff;"));
    m_pPageFocusLabel->setText(QStringLiteral("老师当前页"));
    m_pPageFocusLabel->setAlignment(Qt::AlignCenter);
    // A quarter of the height along the bottom edge: a thumbnail 150 high gets a strip of 37,
    // starting at 113.
    m_pPageFocusLabel->setFixedSize(m_pThumbnail->width(), m_pThumbnail->height() / 4);
    m_pPageFocusLabel->move(0, m_pThumbnail->height() - m_pPageFocusLabel->height());
    m_pPageFocusLabel->show();
    if (m_pOwnerList)
        m_pOwnerList->m_pTeacherPage = this;
    qDebug() << "exit PresentationItem::ShowPageFocus \n";
}

void PresentationItem::HidePageFocus()
{
    m_pPageFocusLabel->hide();
}

void PresentationItem::ShowPageNum()
{
    qDebug() << "\n into PresentationItem::ShowPageNum";
    m_pPageNumLabel->setStyleSheet(QStringLiteral("font:9px;border:0px;color:rgb(80,80,80);"));
    m_pPageNumLabel->setText(QString::number(m_dwPageNum));
    m_pPageNumLabel->move(0, 0);
    m_pPageNumLabel->show();
}

// Left running behind the picture, the animation would repaint the row at
// every frame.
void PresentationItem::StopLoading()
{
    // The thumbnail lets go of the movie before it is deleted. The null pointer afterwards lets
    // ShowImageState create a new one if the row has to wait again.
    m_pThumbnail->setMovie(nullptr);
    delete m_pLoadingMovie;
    m_pLoadingMovie = nullptr;
}

void PresentationItem::ShowPicture(const QImage& image)
{
    m_pThumbnail->setImage(m_strHeadPath, image);
    StopLoading();
    m_pThumbnail->update();
    m_pThumbnail->show();
}

void PresentationItem::OnDownloadFailed()
{
    qDebug() << "into PresentationItem::OnDownloadFailed";
    m_pThumbnail->setImagePath(
        WithScaleLabel(QStringLiteral(":/resource/courselist/%1/fail.png"), Nexus::GetSettings()));
    m_pThumbnail->update();
    m_pRefreshButton->show();
}

void PresentationItem::OnRefresh()
{
    qDebug() << "\ninto PresentationItem::OnRefresh";
    m_pRefreshButton->hide();
    // The failure picture goes: the row waits for the picture again.
    m_pThumbnail->setImagePath(m_strHeadPath);
    // Runs after the path was set back, so that ShowImageState judges the page's own picture and
    // not the failure image. Without an owner it returns at once and no download is asked for.
    UpdateUI(m_pOwnerList);
    if (m_pOwnerList)
        m_pOwnerList->RefreshDownload(m_strPresentationId);
    qDebug() << "exit PresentationItem::OnRefresh \n";
}

void PresentationItem::OnDeleteItem()
{
    qDebug() << "\n into PresentationItem::OnDeleteItem";
    if (!m_pOwnerList)
        return;
    // Copied because the call below removes this row from the list, and the signal after it still
    // needs the id.
    const QString presentationId = m_strPresentationId;
    PresentationList* list = m_pOwnerList;
    // The row goes with its list row: nothing of this object is used below.
    list->OnDelCoursePage(presentationId);
    if (DataManager* data = list->Data())
        emit data->LocalDelPage(presentationId);
    qDebug() << "exit PresentationItem::OnDeleteItem \n";
}

void PresentationItem::mousePressEvent(QMouseEvent*)
{
    // Called by name through the meta-object system, so the row needs no knowledge of the menu
    // bar's type; without a menu bar nothing happens.
    if (QObject* bar = Nexus::GetPane(Nexus::Pane::MenuBar))
        QMetaObject::invokeMethod(bar, "HidePopUpWidget");
}

bool PresentationItem::MayEdit() const
{
    const DataManager* data = m_pOwnerList ? m_pOwnerList->Data() : nullptr;
    // Role and right are both needed: a teacher without the whiteboard bit may not edit, nor may
    // another role that holds it.
    return data && (data->Permission() & PermissionWhiteboard) && data->m_dwUserRole == RoleTeacher;
}

void PresentationItem::OnThumbnailPressed()
{
    qDebug() << "into PresentationItem::eventFilter mouse button press";
    if (!m_pOwnerList)
        return;
    PresentationList* list = m_pOwnerList;
    list->ShowPage(m_strPresentationId, m_strHeadPath);
    // Everyone gets the page on their own board by now. What follows turns it for the class, so it
    // is left to an editor and skipped when the class is already on this page.
    if (!MayEdit() || list->m_pTeacherPage == this)
        return;
    // The old strip goes first, because ShowPageFocus overwrites m_pTeacherPage. With the strip on
    // page 2 and a click on page 5, the other order would hide the strip of page 5 and leave that
    // of page 2.
    if (list->m_pTeacherPage)
        list->m_pTeacherPage->HidePageFocus();
    ShowPageFocus();
    if (DataManager* data = list->Data())
        emit data->LocalTrunPage(m_strPresentationId);
}

bool PresentationItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pThumbnail && event->type() == QEvent::MouseButtonPress)
        OnThumbnailPressed();
    else if (watched == this && event->type() == QEvent::Enter && MayEdit())
        m_pDelButton->show();
    else if (watched == this && event->type() == QEvent::Leave && MayEdit())
        m_pDelButton->hide();
    // The event is only observed here; the base class decides, and it lets the event go on to its
    // widget.
    return QWidget::eventFilter(watched, event);
}
