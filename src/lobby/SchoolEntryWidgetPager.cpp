// The lobby page's past-lesson pager: "<", a window of at most nine
// consecutive page numbers and ">", right-aligned under the past list. It
// shows while the list's end is in view; a press loads a page and hides it.

#include "lobby/SchoolEntryWidget.h"

#include "app/Nexus.h"
#include "data/DataManager.h"
#include "data/LobbyReplies.h"
#include "lobby/HisSchoolItem.h"
#include "lobby/LessonRow.h"
#include "lobby/PageButton.h"

#include <QDateTime>
#include <QDebug>

namespace {

constexpr int kButtonGap = 15; // between two buttons
constexpr int kRightMargin = 12; // besides the last gap
constexpr int kBottomMargin = 4;

const QString kLeft = QStringLiteral("<");
const QString kRight = QStringLiteral(">");

} // namespace

void SchoolEntryWidget::CreateBtns4HistoryCourseList(int pageNum)
{
    qDebug() << "DSchoolEntryWidget::CreateBtns4HistoryCourseList pageNum:" << pageNum;
    if (!m_vBtnList4HistoryCourse.isEmpty()) {
        // The same buttons serve every page of one count; a new count
        // starts again at its first page.
        if (pageNum == m_dwPagerPageNum)
            return;
        ClearBtnList4HistoryCourse();
    }
    m_dwPagerPageNum = pageNum;
    const int n = qBound(0, pageNum, m_dwMaxBtnNum4HistoryCourse);
    for (int i = 0; i <= n + 1; ++i) {
        qDebug() << "in CreateBtns4HistoryCourseList  0000, i:" << i << ",_index:" << i;
        auto* button = new PageButton(QString::number(i), this);
        if (i == 0) {
            button->SetNumDes(kLeft);
            button->SetDisableStyle();
        } else if (i == n + 1) {
            button->SetNumDes(kRight);
            if (pageNum <= n)
                button->SetDisableStyle();
        } else if (i == 1) {
            button->SetHighLightStyle();
        } else {
            qDebug() << "in CreateBtns4HistoryCourseList  11111, i:" << i << ",_index:" << i;
        }
        m_vBtnList4HistoryCourse.append(button);
        button->hide();
    }
}

void SchoolEntryWidget::ClearBtnList4HistoryCourse()
{
    qDeleteAll(m_vBtnList4HistoryCourse);
    m_vBtnList4HistoryCourse.clear();
    m_dwPagerPageNum = 0;
}

// Places the hidden buttons (or the shown ones) from the start of the list
// up to the first one that is not.
void SchoolEntryWidget::PlacePagerButtons(bool hiddenOnes)
{
    QWidget* area = GetListContainer();
    const int buttons = m_vBtnList4HistoryCourse.size();
    int x = area->width() - kRightMargin - buttons * (PageButton::kSize + kButtonGap);
    for (PageButton* button : qAsConst(m_vBtnList4HistoryCourse)) {
        if (button->isHidden() != hiddenOnes)
            break;
        if (button->parentWidget() != area)
            button->setParent(area);
        button->move(x, area->height() - button->height() - kBottomMargin);
        button->show();
        x += button->width() + kButtonGap;
    }
}

void SchoolEntryWidget::OnShowBtnList4HistoryCourse()
{
    PlacePagerButtons(true);
}

void SchoolEntryWidget::OnUpdateLayoutBtnList4HistoryCourse()
{
    PlacePagerButtons(false);
}

void SchoolEntryWidget::OnHideBtnList4HistoryCourse()
{
    for (PageButton* button : qAsConst(m_vBtnList4HistoryCourse))
        button->hide();
}

void SchoolEntryWidget::UnHighLightBtnList4HistoryCourse()
{
    for (int i = 1; i < m_vBtnList4HistoryCourse.size() - 1; ++i)
        m_vBtnList4HistoryCourse[i]->SetNormalStyle();
}

int SchoolEntryWidget::GetHistoryCourseListFirstPageNum()
{
    return m_vBtnList4HistoryCourse.size() < 2 ? 0 : m_vBtnList4HistoryCourse[1]->NumDes().toInt();
}

int SchoolEntryWidget::LastPageNum() const
{
    const int size = m_vBtnList4HistoryCourse.size();
    return size < 3 ? 0 : m_vBtnList4HistoryCourse[size - 2]->NumDes().toInt();
}

void SchoolEntryWidget::UpdateHistoryCourseListPage4Left()
{
    const int n = m_vBtnList4HistoryCourse.size() - 2;
    const int first = GetHistoryCourseListFirstPageNum();
    qDebug() << "into UpdateHistoryCourseListPage4Left, first page num:" << first;
    int page = first - n;
    qDebug() << "into UpdateHistoryCourseListPage4Left, expect first page num:" << page;
    page = qMax(page, 1);
    qDebug() << "into UpdateHistoryCourseListPage4Left, after adapte first page num:" << page;
    SlideWindow(page, "Left");
}

void SchoolEntryWidget::UpdateHistoryCourseListPage4Right()
{
    const int n = m_vBtnList4HistoryCourse.size() - 2;
    const int first = GetHistoryCourseListFirstPageNum();
    qDebug() << "into UpdateHistoryCourseListPage4Right, first page num:" << first;
    int page = first + n;
    qDebug() << "into UpdateHistoryCourseListPage4Right, expect first page num:" << page;
    // The last window ends at the last page.
    if (LastPageNum() + n >= m_dwPagerPageNum)
        page = m_dwPagerPageNum - n + 1;
    qDebug() << "into UpdateHistoryCourseListPage4Right, after adapte first page num:" << page;
    SlideWindow(page, "Right");
}

// Numbers the window from `firstPage`, which becomes the current page. An
// end button greys while the window reaches its end, and looks usable again
// as soon as it does not.
void SchoolEntryWidget::SlideWindow(int firstPage, const char* logName)
{
    Nexus::SetHistoryCurPage(firstPage);
    const int size = m_vBtnList4HistoryCourse.size();
    int k = firstPage;
    for (int i = 1; i < size - 1; ++i, ++k) {
        PageButton* button = m_vBtnList4HistoryCourse[i];
        if (i == 1)
            button->SetHighLightStyle();
        else
            button->SetNormalStyle();
        qDebug().noquote()
            << QStringLiteral("into UpdateHistoryCourseListPage4%1, i:").arg(QLatin1String(logName))
            << i << ",num:" << k;
        button->SetNumDes(QString::number(k));
    }
    if (firstPage == 1)
        m_vBtnList4HistoryCourse.first()->SetDisableStyle();
    else
        m_vBtnList4HistoryCourse.first()->SetNormalStyle();
    if (LastPageNum() >= m_dwPagerPageNum)
        m_vBtnList4HistoryCourse.last()->SetDisableStyle();
    else
        m_vBtnList4HistoryCourse.last()->SetNormalStyle();
}

void SchoolEntryWidget::OnPageButtonPressed(PageButton* button)
{
    const QString what = button->NumDes();
    if (what == kLeft) {
        if (GetHistoryCourseListFirstPageNum() <= 1)
            return;
        UnHighLightBtnList4HistoryCourse();
        UpdateHistoryCourseListPage4Left();
        qDebug() << "press '<' and has not gone to the end, and current page:"
                 << Nexus::GetHistoryCurPage() << ",total page:" << m_dwPagerPageNum;
    } else if (what == kRight) {
        if (LastPageNum() >= m_dwPagerPageNum) {
            qDebug() << "press '>' and has gone to the end, and current page:"
                     << Nexus::GetHistoryCurPage() << ",total page:" << m_dwPagerPageNum;
            return;
        }
        UnHighLightBtnList4HistoryCourse();
        UpdateHistoryCourseListPage4Right();
        qDebug() << "press '>' and has not gone to the end, and current page:"
                 << Nexus::GetHistoryCurPage() << ",total page:" << m_dwPagerPageNum;
    } else {
        qDebug() << "in PageButton press, numDes:" << what;
        Nexus::SetHistoryCurPage(what.toInt());
        UnHighLightBtnList4HistoryCourse();
        button->SetHighLightStyle();
    }
    RequestHistoryPage();
    OnHideBtnList4HistoryCourse();
    qDebug() << "into PageButton::mousePressEvent, and current page:" << Nexus::GetHistoryCurPage();
}

void SchoolEntryWidget::RequestHistoryPage()
{
    DataManager* data = Nexus::GetDataManager();
    if (!data)
        return;
    const int page = Nexus::GetHistoryCurPage() - 1;
    switch (data->m_dwSchoolRole.load()) {
    case LobbyReplies::LobbyRoleTeacher:
        emit data->TeaHisSessionReq(data->m_strLobbyTeacherId, data->m_strSchoolId, page);
        return;
    case LobbyReplies::LobbyRoleStudent:
        emit data->StuHisSessionReq(data->m_strStudentId, data->m_strSchoolId, page);
        return;
    default:
        // Anyone else has every past lesson in the list already, and no
        // student id that a page could be asked for with.
        qDebug() << "into PageButton::mousePressEvent, the whole past list is shown already";
    }
}

void SchoolEntryWidget::OnHistorySchoolListGet()
{
    if (SchoolListType() != ListPast || m_bLoadFailed) {
        qDebug() << "into Nexus::OnSchoolListGet, and current schoolList type is normal list";
        return;
    }
    DataManager* dataManager = Nexus::GetDataManager();
    if (!dataManager) {
        qDebug() << "into Nexus::OnHistorySchoolListGet, check failed";
        return;
    }
    const QList<SchoolInfoPtr> lessons = dataManager->HisSchoolInfoList();
    if (lessons.isEmpty()) {
        qDebug() << "into Nexus::OnHistorySchoolListGet, pInfo count 0";
        return;
    }
    m_hisSchoolList.ClearItems();
    // A user who is neither teacher nor student has every past lesson in
    // this one list: one page, whatever the count says.
    const int role = dataManager->m_dwSchoolRole;
    const bool paged
        = role == LobbyReplies::LobbyRoleTeacher || role == LobbyReplies::LobbyRoleStudent;
    CreateBtns4HistoryCourseList(paged ? Nexus::GetHistoryTotalPage() : 1);
    const QDateTime now = QDateTime::currentDateTime();
    for (const SchoolInfoPtr& lesson : lessons) {
        auto* row = new HisSchoolItem;
        row->hide();
        row->Fill(LessonRow::Past(*lesson, now));
        m_hisSchoolList.AddItem(row);
    }
    m_hisSchoolList.OnUpdateUI(GetListContainer());
}
