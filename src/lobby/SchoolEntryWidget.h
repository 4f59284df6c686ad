#pragma once

#include "lobby/HisSchoolList.h"
#include "lobby/SchoolList.h"

#include <QFrame>
#include <QList>
#include <QPointer>

class PageButton;

// The lobby: the user's avatar and name, the schools, the upcoming lessons
// of the chosen school, the refresh button, a busy indicator, the
// no-booking box, links to the school's web site and the app-download box.
class SchoolEntryWidget : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int m_dwSchoolListType READ SchoolListType WRITE SetSchoolListType NOTIFY
            SchoolListTypeChanged)

public:
    enum ListType
    {
        ListUpcoming = 1,
        ListPast = 2,
    };
    enum GroupBoxType
    {
        BoxLessons = 1,
        BoxAppDownload = 2,
    };

    explicit SchoolEntryWidget(QWidget* parent = nullptr);
    ~SchoolEntryWidget() override;

    // Lays the page into `parent` below `top`; -1 without a parent.
    int SetupLayout(QWidget* parent, int top);
    // The area the lesson lists are placed in.
    QWidget* GetListContainer() const;
    SchoolList& UpcomingList() { return m_schoolList; }
    HisSchoolList& PastList() { return m_hisSchoolList; }
    QString SchoolProfile() const { return m_strSchoolProfile; }

    int SchoolListType() const { return m_dwSchoolListType; }
    void SetSchoolListType(int type);

signals:
    void RequestFinished();
    void RequestBegin();
    void UpdateSchoolItems();
    void SchoolListTypeChanged(int type);
    // A load could not reach the service (`network`) or got an unusable
    // answer: the lists may be stale.
    void RequestFailed(bool network);
    // The past list's end came into view, or left it: the pager shows or hides.
    void ShowBtnList4HistoryCourse();
    void HideBtnList4HistoryCourse();

public slots:
    void SetLayout4GroupBoxAppDownload();
    void SetLayout4GroupBoxSchool();
    void OnUpdateSchoolItems();
    void OnRefresh();
    void OnSchoolChanged(int index);
    void OnAvatarDownloadFinished(const QString& imagePath);
    // The data layer's lesson lists became rows: the upcoming lessons, or
    // the past lessons with the pager under them. A list that is not shown
    // is left alone.
    void OnSchoolListGet();
    void OnHistorySchoolListGet();
    void OnShowGoingClass();
    void OnShowHistoryClass();
    void OnSchoolListTypeChanged(int type);
    void OnMyCourseLinkJump();
    void OnExerciseLinkJump();
    void OnStudyCardLinkJump();
    void OnQuestionsLinkJump();
    void OnPrice1LinkJump();
    // School pages no button of the lobby leads to.
    void OnOrdersLinkJump();
    void OnCouponLinkJump();
    void OnGiftCodeLinkJump();
    void OnRoomHelpLinkJump();
    void OnPersonalLinkJump();
    // Asks for the room password (login phase 4). The title bar opens the
    // room password dialog itself; nothing leads here.
    void OnRoomPwdEnter();

    // ---- The past-lesson pager ----
public:
    // Makes the buttons for `pageNum` pages (hidden), unless the pager
    // already has them for that many.
    void CreateBtns4HistoryCourseList(int pageNum);
    void ClearBtnList4HistoryCourse();
    // A pager button was pressed: move the pager and ask for the page.
    void OnPageButtonPressed(PageButton* button);
    const QList<PageButton*>& PagerButtons() const { return m_vBtnList4HistoryCourse; }

public slots:
    void OnShowBtnList4HistoryCourse();
    void OnUpdateLayoutBtnList4HistoryCourse();
    void OnHideBtnList4HistoryCourse();
    void UnHighLightBtnList4HistoryCourse();
    void UpdateHistoryCourseListPage4Right();
    void UpdateHistoryCourseListPage4Left();
    int GetHistoryCourseListFirstPageNum();

private:
    void PlacePagerButtons(bool hiddenOnes);
    int LastPageNum() const;
    void SlideWindow(int firstPage, const char* logName);
    void RequestHistoryPage();

    const int m_dwMaxBtnNum4HistoryCourse = 9;
    // In display order: "<", the page numbers, ">".
    QList<PageButton*> m_vBtnList4HistoryCourse;
    int m_dwPagerPageNum = 0; // the page count the buttons were made for

private:
    struct Form;

    void ConnectForm();
    void OnRequestBegin();
    void OnRequestFinished();
    void OnRequestFailed(bool network);
    void OpenSchoolPage(const char* path) const;
    void StyleMenuButtons();
    QString ScaleLabel() const;

    const int m_dwMaxWidth = 1160;
    const int m_dwBannerRatio = 8;
    const int m_dwLeftFrameWidth = 173;
    Form* ui;
    QPointer<QWidget> m_pParent;
    HisSchoolList m_hisSchoolList;
    SchoolList m_schoolList;
    QString m_strSchoolProfile;
    int m_dwSchoolListType = ListUpcoming;
    int m_dwCurSchoolIndex = 0;
    // The last load failed: its lists are not shown (they would be the rows
    // of an earlier load), only the failure text, until the next load.
    bool m_bLoadFailed = false;
    int m_dwGroupBoxType = BoxLessons;
};
