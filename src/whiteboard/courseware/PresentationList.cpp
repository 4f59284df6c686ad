/*
 * Keeps the column of page rows in step with the lesson: pages added, deleted or turned, pictures
 * downloaded, uploads in progress. Reports arrive as signals of the list that the constructor ties
 * to its own slots. m_vItems holds the row widgets in the same order as the rows of the list
 * widget, and code that adds or removes a row changes both. UpdateUI does the numbering and layout
 * and remembers the panel, so later changes can repeat it. Pictures are read asynchronously, so a
 * finished read looks its row up again by page id.
 */
#include "whiteboard/courseware/PresentationList.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "data/DataManager.h"
#include "whiteboard/WhiteboardModel.h"
#include "whiteboard/courseware/CoursewareUploader.h"
#include "whiteboard/courseware/PresentationItem.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/RoundProgressBar.h"
#include "widgets/ThinScrollBar.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>

namespace {

const char kListStyle[]
    = "QListWidget{border:0px;background:#f2f2f2;}QListWidget::Item{background:#f2f2f2;}"
      "QListWidget::item:selected:!active{border-width:0px;}";

// The same formula as in PresentationItem::UpdateUI: a width of 230 gives (230 - 30) * 0.75 = 150.
int ThumbnailHeight(int width)
{
    return int((width - 30) * 0.75);
}

} // namespace

PresentationList::PresentationList(QWidget* parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QString::fromLatin1(kListStyle));
    verticalScrollBar()->setStyleSheet(ThinScrollBarStyle(true));
    qDebug() << "into PresentationList, and current dir:" << QDir::currentPath();
    // A queued signal can carry this type only once it is registered. The connections below are
    // queued whenever a signal is emitted from a thread other than the list's.
    qRegisterMetaType<CourseWareInfoPtr>("CourseWareInfoPtr");
    connect(this, &PresentationList::RemoteTrunPage, this, &PresentationList::OnRemoteTrunPage);
    connect(this, &PresentationList::AddNewPage, this, &PresentationList::OnAddNewPage);
    connect(this, &PresentationList::DelCoursePage, this, &PresentationList::OnDelCoursePage);
    connect(this, &PresentationList::uploadProgress, this, &PresentationList::OnUploadProgress);
    connect(this, &PresentationList::CleanUp, this, &PresentationList::OnCleanUp);
    connect(this, &PresentationList::DownloadFinished, this, &PresentationList::OnDownloadFinished);
    connect(this, &PresentationList::DownloadFailed, this, &PresentationList::OnDownloadFailed);
}

PresentationList::~PresentationList()
{
    DeleteRows();
}

// Each of the three may be null: the getters below then fall back to the application-wide object
// from Nexus.
void PresentationList::SetLesson(
    WhiteboardModel* model, DataManager* data, DownldManager* downloads)
{
    m_pModel = model;
    m_pData = data;
    m_pDownloads = downloads;
}

DataManager* PresentationList::Data() const
{
    return m_pData ? m_pData.data() : Nexus::GetDataManager();
}

WhiteboardModel* PresentationList::Model() const
{
    return m_pModel ? m_pModel.data() : Nexus::GetWhiteboardModel();
}

DownldManager* PresentationList::Downloads() const
{
    return m_pDownloads ? m_pDownloads.data() : Nexus::GetDownldManager();
}

// Creates a row without laying it out; the caller runs UpdateUI once all rows are there. For the
// shown page only m_pTeacherPage is set here, and that UpdateUI draws the strip.
void PresentationList::AddPage(const CourseWareInfoPtr& page, int pageNum, bool shown)
{
    if (!page)
        return;
    auto* item = new PresentationItem(this);
    item->m_strHeadPath = page->m_strHeadPath;
    item->m_pOwnerList = this;
    item->m_dwPageNum = pageNum;
    item->m_strPresentationId = page->m_strPresentationId;
    // A picture already on disk (rows built again when a page is added)
    // shows once read; one still on its way arrives with the download's report.
    if (QFileInfo::exists(page->m_strHeadPath))
        ReadPictureOnDisk(item);
    AddPresentationItem(item);
    if (shown)
        m_pTeacherPage = item;
}

// Off the GUI thread like a downloaded picture, under a key of its own so
// that it and a download's read of the same page do not cancel each other.
void PresentationList::ReadPictureOnDisk(PresentationItem* item)
{
    const QString id = item->m_strPresentationId;
    const QString path = item->m_strHeadPath;
    m_PictureReader.Read(QStringLiteral("on disk:") + id, path, item->Thumbnail()->decodeBound(),
        [this, id, path](const QImage& image) {
            // The rows may have been rebuilt during the read, so the row is looked up by id and
            // not captured. A different path means the page got another picture meanwhile, and
            // this one is out of date.
            PresentationItem* entry = ItemById(id);
            if (!entry || entry->m_strHeadPath != path)
                return;
            if (image.isNull()) {
                qWarning() << "PresentationList: cannot read the page picture" << path;
                return;
            }
            entry->ShowPicture(image);
        });
}

void PresentationList::AddPresentationItem(PresentationItem* item)
{
    // Naming the list as parent appends the row at the end. The widget is appended to m_vItems
    // too, so one index serves both.
    auto* row = new QListWidgetItem(this, 0);
    row->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    row->setSizeHint(QSize(width() - 30, ThumbnailHeight(width())));
    m_vItems.append(item);
    setItemWidget(row, item);
}

void PresentationList::AddAllPresentationItems()
{
    // AddPresentationItem appends to m_vItems, so the loop runs over a copy of the emptied list;
    // otherwise it would lengthen the list it walks. Rows already in the list widget are not
    // removed here.
    const QList<PresentationItem*> items = m_vItems;
    m_vItems.clear();
    for (PresentationItem* item : items)
        AddPresentationItem(item);
}

void PresentationList::SizeRow(int row)
{
    // A row number out of range gives null and is ignored.
    QListWidgetItem* listRow = item(row);
    if (!listRow)
        return;
    listRow->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    listRow->setSizeHint(QSize(width(), ThumbnailHeight(width())));
    // Each change of the spacing lays every row out again.
    if (spacing() != 4)
        setSpacing(4);
}

// Lays out the whole column below top inside the panel. The two arguments are stored before the
// null check, so OnSelfLogin, OnAddNewPage and OnDelCoursePage can repeat the layout with them.
void PresentationList::UpdateUI(int top, QWidget* area)
{
    qDebug() << "\n into PresentationList::UpdateUI";
    m_dwTop = top;
    m_pArea = area;
    if (!area) {
        qDebug() << "PresentationList::UpdateUI without a panel";
        return;
    }
    // The 8 is the spacing of 4 set in SizeRow, once above and once below a row. In a panel 230
    // wide and 600 high with top 40, the pitch is 158: three rows make the list 474 high, while
    // four would need 632 and are cut to 560, the rest being reached by scrolling.
    const int pitch = ThumbnailHeight(area->width()) + 8;
    resize(area->width() - 1, qMin(count() * pitch, area->height() - top));
    move(0, top);
    // The list must have its new size by now, since SizeRow and the rows' UpdateUI work from its
    // width.
    for (int row = 0; row < count() && row < m_vItems.size(); ++row) {
        SizeRow(row);
        PresentationItem* entry = m_vItems[row];
        entry->m_dwPageNum = row + 1;
        entry->ShowPageNum();
        entry->UpdateUI(this);
        // The row's UpdateUI has just hidden the strip, so the teacher's page gets it back here.
        if (entry == m_pTeacherPage)
            entry->ShowPageFocus();
    }
    show();
    qDebug() << "exit PresentationList::UpdateUI";
}

void PresentationList::OnSelfLogin()
{
    qDebug() << "\n into PresentationList::OnSelfLogin";
    if (m_pArea)
        UpdateUI(m_dwTop, m_pArea);
}

PresentationItem* PresentationList::ItemById(const QString& presentationId) const
{
    for (PresentationItem* entry : m_vItems) {
        if (entry->m_strPresentationId == presentationId)
            return entry;
    }
    return nullptr;
}

// Changes the board on this client only: the teacher's mark stays where it is and nobody is told.
// A press on the page whose board is already current does nothing, not even a FitPage.
void PresentationList::ShowPage(const QString& presentationId, const QString& headPath)
{
    const DataManager* data = Data();
    WhiteboardModel* model = Model();
    if (!data || !model) {
        qDebug() << "PresentationList: no lesson to show page" << presentationId << "on";
        return;
    }
    const QString whiteboardId = data->GetWhiteboardIdByPresentationId(presentationId);
    if (whiteboardId == model->CurrentWhiteboardId())
        return;
    // The board is switched before the signal, so a directly connected receiver already finds the
    // new one as current.
    model->SetCurrentWhiteboardId(whiteboardId);
    emit FitPage(headPath);
}

void PresentationList::OnRemoteTrunPage(const CourseWareInfoPtr& page)
{
    qDebug() << "into PresentationList::OnRemoteTrunPage";
    // A turn to a page that has no row is ignored, and the previous mark stays.
    PresentationItem* entry = page ? ItemById(page->m_strPresentationId) : nullptr;
    if (!entry)
        return;
    // Has to come before ShowPageFocus, which overwrites m_pTeacherPage. If the same page is
    // announced again, its strip is hidden and shown once more.
    if (m_pTeacherPage)
        m_pTeacherPage->HidePageFocus();
    entry->ShowPageFocus();
    const DataManager* data = Data();
    if (WhiteboardModel* model = Model(); model && data)
        model->SetCurrentWhiteboardId(
            data->GetWhiteboardIdByPresentationId(page->m_strPresentationId));
    emit FitPage(entry->m_strHeadPath);
    qDebug() << "exit PresentationList::OnRemoteTrunPage";
}

void PresentationList::OnAddNewPage(const CourseWareInfoPtr& page)
{
    if (!page)
        return;
    bool placeholder = false;
    PresentationItem* match = nullptr;
    for (PresentationItem* entry : m_vItems) {
        placeholder = placeholder || entry->IsUploadPlaceholder();
        if (!match && entry->m_strPresentationId == page->m_strPresentationId)
            match = entry;
    }
    // One placeholder anywhere, or an id without a row, leads to a full rebuild. The new rows come
    // from the lesson's page list alone, so all placeholders go at once, not just the one for this
    // page.
    if (placeholder || !match) {
        RebuildRows();
        UpdateUI(m_dwTop, m_pArea);
        return;
    }
    qDebug() << "PresentationList::OnAddNewPage, and enter find phase";
    // Only the path changes here. A read still running for the old path is dropped when it ends,
    // as the paths no longer match.
    match->m_strHeadPath = page->m_strHeadPath;
    match->m_pOwnerList = this;
    if (match == m_pTeacherPage)
        match->ShowPageFocus();
}

// The rows again from the lesson's page list, as on entry.
void PresentationList::RebuildRows()
{
    // The old rows go even when there is no lesson to take new ones from.
    DeleteRows();
    const DataManager* data = Data();
    if (!data)
        return;
    const QList<CourseWareInfoPtr> pages = data->CourseWare();
    const QString current = data->m_strCurPresentationId;
    for (int i = 0; i < pages.size(); ++i)
        AddPage(pages[i], i + 1, pages[i]->m_strPresentationId == current);
}

void PresentationList::DeleteRows()
{
    // The shared members are emptied before any widget dies, so nothing that runs during the
    // deletion can reach a dead row through them. The widgets are deleted at once, so this must
    // not be reached from inside a row's own event handler; OnDelCoursePage covers that case with
    // deleteLater.
    const QList<PresentationItem*> items = m_vItems;
    m_vItems.clear();
    m_pTeacherPage = nullptr;
    clear();
    qDeleteAll(items);
}

// Serves the DelCoursePage signal as well as a direct call from the row's delete button. An
// unknown id removes nothing, but numbers and layout are still refreshed.
int PresentationList::OnDelCoursePage(const QString& presentationId)
{
    qDebug() << "into OnDelCoursePage,and id:" << presentationId;
    if (PresentationItem* entry = ItemById(presentationId)) {
        const int row = m_vItems.indexOf(entry);
        if (m_pTeacherPage == entry)
            m_pTeacherPage = nullptr;
        m_vItems.removeAt(row);
        // takeItem hands the row over to the caller, who has to delete it.
        delete takeItem(row);
        // The call may come from this widget's own click handler, so the widget has to live until
        // control is back in the event loop.
        entry->deleteLater();
    }
    // Numbers close up after a deletion: with page 2 of 4 gone, the old 3 and 4 become 2 and 3.
    // Done here as well because UpdateUI returns before its own numbering when there is no panel.
    for (int i = 0; i < m_vItems.size(); ++i) {
        m_vItems[i]->m_dwPageNum = i + 1;
        m_vItems[i]->ShowPageNum();
    }
    UpdateUI(m_dwTop, m_pArea);
    qDebug() << "exit OnDelCoursePage";
    return 0;
}

// Unlike ItemById this goes through the list widget and sizes each row on its way, up to and
// including the match. A row without a PresentationItem ends the search with null.
PresentationItem* PresentationList::WalkToRow(const QString& presentationId)
{
    for (int row = 0; row < count(); ++row) {
        SizeRow(row);
        auto* entry = qobject_cast<PresentationItem*>(itemWidget(item(row)));
        if (!entry)
            return nullptr;
        if (entry->m_strPresentationId == presentationId)
            return entry;
    }
    return nullptr;
}

void PresentationList::OnDownloadFinished(const QString& presentationId)
{
    qDebug() << "\n into OnDownloadFinished, and presentId:" << presentationId;
    PresentationItem* entry = WalkToRow(presentationId);
    if (!entry)
        return;
    // One read, off the GUI thread, both checks the picture and makes the
    // row's thumbnail: a page picture takes milliseconds to decode.
    const QString path = entry->m_strHeadPath;
    // The id and path are captured by value, so OnPictureRead can tell whether the row still wants
    // this picture.
    m_PictureReader.Read(presentationId, path, entry->Thumbnail()->decodeBound(),
        [this, presentationId, path](
            const QImage& image) { OnPictureRead(presentationId, path, image); });
}

void PresentationList::OnPictureRead(
    const QString& presentationId, const QString& path, const QImage& image)
{
    PresentationItem* entry = ItemById(presentationId);
    if (!entry || entry->m_strHeadPath != path) {
        qDebug() << "PresentationList: the page's row changed while its picture was read, "
                    "dropped:"
                 << presentationId;
        return;
    }
    if (image.isNull()) {
        qDebug() << "into PresentationList::OnDownloadFinish, and pixmap is null, and will make "
                    "retry download, and head path:"
                 << path;
        // The download manager counts these re-fetches and reports the
        // page as failed once they are used up.
        if (DownldManager* downloads = Downloads())
            emit downloads->retryDownload(DownloadTypeCourseware, presentationId);
        return;
    }
    // The picture goes in first, so the layout after it finds an image and does not start the
    // loading animation.
    entry->ShowPicture(image);
    entry->UpdateUI(this);
    // UpdateUI took the strip off, so it is put back. FitPage goes out for the teacher's page
    // only; a picture for another row leaves the board alone.
    if (m_pTeacherPage && m_pTeacherPage->m_strPresentationId == presentationId) {
        entry->ShowPageFocus();
        emit FitPage(entry->m_strHeadPath);
    }
}

void PresentationList::OnDownloadFailed(const QString& presentationId)
{
    if (PresentationItem* entry = WalkToRow(presentationId)) {
        entry->OnDownloadFailed();
        entry->UpdateUI(this);
    }
}

void PresentationList::RefreshDownload(const QString& presentationId)
{
    if (DownldManager* downloads = Downloads())
        emit downloads->refreshDownload(DownloadTypeCourseware, presentationId);
}

RoundProgressBar* PresentationList::GetProgressBarById(const QString& presentationId) const
{
    const PresentationItem* entry = ItemById(presentationId);
    // Null means either that the page has no row or that its row never got a ring.
    return entry ? entry->m_pProgressBar : nullptr;
}

void PresentationList::OnUploadProgress(
    qlonglong done, qlonglong total, const QString& presentationId)
{
    qDebug() << "bytesSent: " << done << "  bytesTotal: " << total
             << " presentationId:" << presentationId;
    RoundProgressBar* bar = GetProgressBarById(presentationId);
    // A report of 0 of 0 has to stop here, since done equals total and the ring would be hidden at
    // once. Reports outside phase 2, such as after OnCleanUp, are dropped.
    if ((done == 0 && total == 0) || !bar || m_dwUploadPhase != 2)
        return;
    // The conversion shows at least 30 percent: the upload came first.
    bar->setValue(int(qMax<qlonglong>(done, 30)));
    if (done == total)
        bar->hide();
}

void PresentationList::OnCleanUp()
{
    qDebug() << "\n into PresentationList::OnCleanUp";
    DeleteRows();
    // With no panel, OnSelfLogin does no layout until UpdateUI is given one again.
    m_pArea = nullptr;
    // An upload still waiting for its reply sees this and adds no placeholder rows to the emptied
    // list.
    m_dwUploadPhase = 0;
    qDebug() << "exit PresentationList::OnCleanUp \n";
}

void PresentationList::UploadCourse()
{
    if (m_bUploading) {
        // The wait for the reply keeps the classroom live: a second press
        // must not start another upload inside it.
        qDebug() << "in uploadCourse, an upload is still waiting for its reply";
        return;
    }
    // Covers the file dialog too, as Run opens it in an event loop of its own before the wait for
    // the reply.
    m_bUploading = true;
    CoursewareUploader(*this).Run();
    m_bUploading = false;
}
