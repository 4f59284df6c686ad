/*
 * Builds and drives the lobby's school page: a menu column on the left, a banner on the right and,
 * below the banner, either the lesson lists or the app download box. Form creates the widgets once
 * with rough geometry, and SetupLayout then fits them to the parent's size. Lessons are not
 * fetched here: choosing a school or refreshing clears the rows and emits a request on the data
 * manager, while RequestBegin, RequestFailed and RequestFinished decide what the page shows during
 * and after the load. The chosen tab, the shown box and the failure flag are kept as members, and
 * the slots consult them before they draw anything.
 */
#include "lobby/SchoolEntryWidget.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "core/WebLink.h"
#include "data/DataManager.h"
#include "lobby/LessonRow.h"
#include "lobby/SchoolItem.h"
#include "lobby/SchoolWebLink.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/DPIWidget4RoundPixmap.h"
#include "widgets/FormPlacement.h"
#include "widgets/QtMaterialProgress.h"

#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The two tabs touch, so only their outer corners are rounded: the left sheets round the left
// side, the right sheets the right side. Swapping a left sheet for a right one would put the curve
// where the buttons meet.
const char kChosenTabLeft[]
    = "QPushButton{background-color: #f74945;border: 1px solid #f74945;"
      "border-top-left-radius: 4px;border-bottom-left-radius: 4px;color: rgb(255,255,255);"
      "font:16px Microsoft YaHei;}";
const char kOtherTabLeft[]
    = "QPushButton{background-color: #f2f2f2;border: 1px solid #f74945;"
      "border-top-left-radius: 4px;border-bottom-left-radius: 4px;color: #666666;"
      "font:16px Microsoft YaHei;}";
const char kChosenTabRight[]
    = "QPushButton{background-color: #f74945;border: 1px solid #f74945;"
      "border-top-right-radius: 4px;border-bottom-right-radius: 4px;color: rgb(255,255,255);"
      "font:16px Microsoft YaHei;}";
const char kOtherTabRight[]
    = "QPushButton{background-color: #f2f2f2;border: 1px solid #f74945;"
      "border-top-right-radius: 4px;border-bottom-right-radius: 4px;color: #666666;"
      "font:16px Microsoft YaHei;}";
// Text buttons that look like links, used by the refresh button and the booking button in the
// empty notice.
const char kWebLinkStyle[] = "QPushButton{border:0px;color:#4092ff;font:16px Microsoft YaHei;}"
                             "QPushButton::hover{color:#006eff;}";
// %1 is the scale folder, %2 the normal picture and %3 the picture for both hover and pressed.
// With "x1.5", "job.png" and "job_hover.png" the normal image is
// :resource/schoollist/x1.5/job.png.
const char kMenuStyle[]
    = "QPushButton{image: url(:resource/schoollist/%1/%2);background:rgba(212,212,212,0%);"
      "border:0px;}"
      "QPushButton::hover{image: url(:resource/schoollist/%1/%3);"
      "background:rgba(210,210,210,0%);border:0px;}"
      "QPushButton::pressed{image: url(:resource/schoollist/%1/%3);"
      "background:rgba(255,85,77,0%);border:0px;}";

// Can return null, so each caller tests the result before using it.
DataManager* Data()
{
    return Nexus::GetDataManager();
}

// Adds one menu entry to the column. The layout manages the 40 px high frame, not the button, so
// the button keeps its fixed 116 x 26 place inside however the frame is stretched. A minimumWidth
// of 0 leaves the width to the layout. The style set here lasts only until StyleMenuButtons
// replaces it with pictures.
QPushButton* MenuButton(QVBoxLayout* column, QWidget* holder, const char* frameName,
    const char* buttonName, int minimumWidth)
{
    auto* frame = PlaceFormChild<QFrame>(holder, frameName, QRect());
    frame->setMinimumSize(minimumWidth, 40);
    auto* button = PlaceFormChild<QPushButton>(frame, buttonName, { 3, 5, 116, 26 });
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("background:#ffffff;color:#333333;border:0px;font:16px Microsoft YaHei;"));
    column->addWidget(frame);
    return button;
}

} // namespace

// Bare pointers to the page's widgets. There is no destructor, so deleting a Form frees the struct
// and leaves the widgets alone. The pointers are unset until setupUi has run.
struct SchoolEntryWidget::Form
{
    QFrame* leftFrame;
    QFrame* topLeftFrame;
    QGroupBox* groupBox4UsrInfo;
    DPIWidget4RoundPixmap* avatar;
    QLabel* usrName;
    QComboBox* schoolChoose;
    QFrame* bottomLeftFrame;
    QGroupBox* groupBox4Select;
    QPushButton* btnMyCourse;
    QPushButton* btnBookCourse;
    QPushButton* btnJob;
    QPushButton* btnCourseCard;
    QPushButton* btnQACommunity;
    QPushButton* btnBuyCourse;
    QPushButton* btnAppDownload;
    QFrame* rightFrame;
    DPIWidget4RectPixmap* backgroundLabel;
    QGroupBox* groupBox4School;
    QPushButton* btn4GoingClass;
    QPushButton* btn4HistoryClass;
    QPushButton* btn4Refresh;
    QLabel* shoolList;
    QGroupBox* groupBox4NoBook;
    QPushButton* label4NoBook;
    QPushButton* btnBookCourse2;
    QLabel* label4Failure;
    QGroupBox* groupBox4Loading;
    QtMaterialProgress* progressBar;
    QGroupBox* groupBox4AppDown;
    QGroupBox* groupBox4App1;
    QGroupBox* groupBox4App2;
    QLabel* qrlabel1;
    QLabel* qrlabel2;
    QLabel* qrlabel3;

    void setupUi(QFrame* root);
    void setupLeft(QFrame* root);
    void setupLessons();
    void setupAppDownload();
};

void SchoolEntryWidget::Form::setupUi(QFrame* root)
{
    // A name given by the creator is kept; style rules that select by object name depend on it.
    if (root->objectName().isEmpty())
        root->setObjectName(QStringLiteral("SchoolEntryWidget"));
    root->resize(1000, 640);
    root->setMinimumSize(1000, 600);
    // A sheet without a selector reaches the children too, so the whole page starts without
    // borders and a child that wants one has to set its own.
    root->setStyleSheet(QStringLiteral("border:0px;"));
    root->setWindowTitle(QStringLiteral("Frame"));
    // Order matters in this method: setupLessons and setupAppDownload hang their boxes on
    // rightFrame, which therefore has to exist before they run.
    setupLeft(root);
    rightFrame = PlaceFormChild<QFrame>(root, "rightFrame", QRect());
    rightFrame->setMinimumSize(827, 600);
    // The #rightFrame selector keeps the grey background to this frame. A bare rule would pass it
    // on to the labels and boxes inside.
    rightFrame->setStyleSheet(QStringLiteral("QFrame#rightFrame{background:#e8e9eb;border:0px;}"));
    backgroundLabel = PlaceFormChild<DPIWidget4RectPixmap>(rightFrame, "backgroundLabel", QRect());
    backgroundLabel->setMinimumSize(807, 108);
    backgroundLabel->setStyleSheet(QStringLiteral("border:0px;border-radius:2px;"));
    setupLessons();
    setupAppDownload();
}

void SchoolEntryWidget::Form::setupLeft(QFrame* root)
{
    leftFrame = PlaceFormChild<QFrame>(root, "leftFrame", QRect());
    leftFrame->setMinimumSize(173, 600);
    leftFrame->setStyleSheet(QStringLiteral(
        "QFrame#leftFrame{background:#fafbfc;border:0px;border-top:1px solid #f2f2f2;}"));
    topLeftFrame = PlaceFormChild<QFrame>(leftFrame, "topLeftFrame", { 0, 0, 150, 200 });
    topLeftFrame->setMinimumSize(150, 200);
    topLeftFrame->setStyleSheet(
        QStringLiteral("QFrame#topLeftFrame{border:0px;border-bottom:1px solid #F2F2F2;}"));
    groupBox4UsrInfo
        = PlaceFormChild<QGroupBox>(topLeftFrame, "groupBox4UsrInfo", { 0, 0, 121, 200 });
    groupBox4UsrInfo->setFixedWidth(121);
    groupBox4UsrInfo->setStyleSheet(QStringLiteral("border:0px;"));
    avatar = PlaceFormChild<DPIWidget4RoundPixmap>(groupBox4UsrInfo, "avatar", { 23, 17, 68, 68 });
    avatar->setFixedSize(68, 68);
    usrName = PlaceFormChild<QLabel>(groupBox4UsrInfo, "usrName", { 0, 112, 121, 20 });
    usrName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    usrName->setTextFormat(Qt::PlainText);
    schoolChoose
        = PlaceFormChild<QComboBox>(groupBox4UsrInfo, "schoolChoose", { 12, 145, 100, 31 });
    schoolChoose->setCursor(Qt::PointingHandCursor);
    schoolChoose->setStyleSheet(QStringLiteral(
        "QComboBox{border:7px solid #F3F3F3;border-radius:14px;font:14px Microsoft YaHei;"
        "color:#666666;padding: 1px 3px 1px 3px;background:#F3F3F3;}"
        "QComboBox:editable{background:red;}QComboBox:on{color:#999999;}"
        "QComboBox::drop-down{border:0px;background:#F3F3F3;}"
        "QComboBox::down-arrow{image:url(:resource/login/x1.75/arrow.png);width:11px;"
        "height:6px;border:0px;}"
        "QComboBox QAbstractItemView{border:0px;outline:0px;color:#999999;background:#ffffff;"
        "selection-background-color:#ffffff;selection-color:#000000;}"));
    bottomLeftFrame = PlaceFormChild<QFrame>(leftFrame, "bottomLeftFrame", QRect());
    bottomLeftFrame->setStyleSheet(QStringLiteral("border:0px;"));
    groupBox4Select
        = PlaceFormChild<QGroupBox>(bottomLeftFrame, "groupBox4Select", { 0, 0, 151, 411 });
    groupBox4Select->setMinimumSize(151, 361);
    groupBox4Select->setStyleSheet(QStringLiteral("border:0px;"));
    // The column gets its own holder widget at a fixed place in the group box, so its entries keep
    // their positions when the left frame grows; only the group box as a whole is moved by
    // SetupLayout.
    auto* layoutWidget
        = PlaceFormChild<QWidget>(groupBox4Select, "layoutWidget", { 20, 10, 131, 394 });
    auto* column = new QVBoxLayout(layoutWidget);
    column->setSpacing(5);
    column->setContentsMargins(0, 0, 0, 0);
    btnMyCourse = MenuButton(column, layoutWidget, "myCourseFrame", "btnMyCourse", 129);
    btnBookCourse = MenuButton(column, layoutWidget, "bookCourseFrame", "btnBookCourse", 129);
    btnJob = MenuButton(column, layoutWidget, "bookCourseFrame_2", "btnJob", 0);
    btnCourseCard = MenuButton(column, layoutWidget, "bookCourseFrame_3", "btnCourseCard", 0);
    btnQACommunity = MenuButton(column, layoutWidget, "bookCourseFrame_4", "btnQACommunity", 0);
    btnBuyCourse = MenuButton(column, layoutWidget, "bookCourseFrame_5", "btnBuyCourse", 0);
    // The expanding spacer takes up spare height, which parts the download entry from the course
    // entries above it. The smaller spacer after that entry keeps it off the bottom of the column.
    column->addItem(new QSpacerItem(60, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    btnAppDownload = MenuButton(column, layoutWidget, "bookCourseFrame_6", "btnAppDownload", 0);
    column->addItem(new QSpacerItem(5, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void SchoolEntryWidget::Form::setupLessons()
{
    groupBox4School = PlaceFormChild<QGroupBox>(rightFrame, "groupBox4School", QRect());
    groupBox4School->setMinimumHeight(88);
    groupBox4School->setStyleSheet(QStringLiteral("QGroupBox#groupBox4School{border:0px;}"));
    btn4GoingClass = PlaceFormChild<QPushButton>(
        groupBox4School, "btn4GoingClass", { 0, 0, 121, 36 }, QStringLiteral("即将上课"));
    btn4HistoryClass = PlaceFormChild<QPushButton>(
        groupBox4School, "btn4HistoryClass", { 0, 0, 121, 36 }, QStringLiteral("历史课程"));
    btn4Refresh = PlaceFormChild<QPushButton>(
        groupBox4School, "btn4Refresh", { 0, 0, 98, 36 }, QStringLiteral("刷新课表"));
    for (QPushButton* button : { btn4GoingClass, btn4HistoryClass, btn4Refresh })
        button->setCursor(Qt::PointingHandCursor);
    btn4GoingClass->setMinimumSize(121, 36);
    btn4HistoryClass->setMinimumSize(121, 36);
    btn4Refresh->setMinimumSize(64, 36);
    // The upcoming tab starts out looking chosen. After this, OnSchoolListTypeChanged swaps the
    // sheets of both tabs together, so exactly one of them is red.
    btn4GoingClass->setStyleSheet(QString::fromLatin1(kChosenTabLeft));
    btn4HistoryClass->setStyleSheet(QString::fromLatin1(kOtherTabRight));
    btn4Refresh->setStyleSheet(QString::fromLatin1(kWebLinkStyle));
    // A label used as a plain white panel: GetListContainer hands it out as the parent area for
    // the lesson rows. It starts at y = 70, below the tabs, and SetLayout4GroupBoxSchool relies on
    // that offset when it works out the height.
    shoolList = PlaceFormChild<QLabel>(groupBox4School, "shoolList", { 1, 70, 805, 300 });
    shoolList->setMinimumWidth(805);
    shoolList->setStyleSheet(QStringLiteral("background:#ffffff;"));
    // The empty notice shares its parent with the list panel and is created after it, so Qt stacks
    // it above the white panel. Created earlier, it would be covered.
    groupBox4NoBook
        = PlaceFormChild<QGroupBox>(groupBox4School, "groupBox4NoBook", { 0, 0, 300, 349 });
    groupBox4NoBook->setMinimumSize(300, 349);
    groupBox4NoBook->setStyleSheet(QStringLiteral("border:0px;"));
    label4NoBook
        = PlaceFormChild<QPushButton>(groupBox4NoBook, "label4NoBook", { 10, 42, 280, 158 });
    label4NoBook->setMinimumSize(280, 158);
    label4NoBook->setMaximumSize(293, 166);
    // %1 is the font size in pixels; the notice's lines and the failure text share this one grey
    // style.
    const QString grey = QStringLiteral("color:#666666;font:%1px Microsoft YaHei;border:0px;");
    auto* label_2 = PlaceFormChild<QLabel>(
        groupBox4NoBook, "label_2", { 86, 230, 151, 20 }, QStringLiteral("暂无已预订课程"));
    label_2->setStyleSheet(grey.arg(20));
    auto* label_3 = PlaceFormChild<QLabel>(
        groupBox4NoBook, "label_3", { 60, 260, 131, 16 }, QStringLiteral("1 到纳维教育官网"));
    label_3->setStyleSheet(grey.arg(16));
    auto* label_4 = PlaceFormChild<QLabel>(groupBox4NoBook, "label_4", { 60, 280, 191, 21 },
        QStringLiteral("2 使用密码进入或联系客服"));
    label_4->setStyleSheet(grey.arg(16));
    btnBookCourse2 = PlaceFormChild<QPushButton>(
        groupBox4NoBook, "btnBookCourse2", { 184, 257, 75, 23 }, QStringLiteral("预订课程"));
    btnBookCourse2->setCursor(Qt::PointingHandCursor);
    btnBookCourse2->setStyleSheet(QString::fromLatin1(kWebLinkStyle)
        + QStringLiteral("QPushButton::hover{text-decoration:underline;}"));
    // Said in place of the lesson list when a load could not reach the
    // service: an empty list would read as "nothing booked".
    label4Failure = PlaceFormChild<QLabel>(groupBox4School, "label4Failure", { 0, 0, 420, 30 });
    label4Failure->setAlignment(Qt::AlignCenter);
    label4Failure->setStyleSheet(grey.arg(18));
    groupBox4Loading
        = PlaceFormChild<QGroupBox>(groupBox4School, "groupBox4Loading", { 0, 0, 321, 250 });
    groupBox4Loading->setStyleSheet(QStringLiteral("border:0px;"));
    progressBar
        = PlaceFormChild<QtMaterialProgress>(groupBox4Loading, "progressBar", { 10, 10, 300, 31 });
    progressBar->setValue(24);
    progressBar->setTextVisible(false);
}

// Builds the download box with empty code labels. Their pictures depend on the scale label, so
// they are loaded in SetLayout4GroupBoxAppDownload each time the box is laid out.
void SchoolEntryWidget::Form::setupAppDownload()
{
    groupBox4AppDown = PlaceFormChild<QGroupBox>(rightFrame, "groupBox4AppDown", QRect());
    groupBox4AppDown->setStyleSheet(QStringLiteral("QGroupBox#groupBox4AppDown{border:0px;}"));
    groupBox4App1
        = PlaceFormChild<QGroupBox>(groupBox4AppDown, "groupBox4App1", { 0, 0, 441, 391 });
    groupBox4App2
        = PlaceFormChild<QGroupBox>(groupBox4AppDown, "groupBox4App2", { 0, 0, 231, 391 });
    const QString title
        = QStringLiteral("color:#333333;font:bold 22px \"Microsoft YaHei UI\";border:0px;");
    const QString line
        = QStringLiteral("color:#999999;font:14px \"Microsoft YaHei UI\";border:0px;");
    // Returns the label so that a caller can go on to fix its size in the same statement.
    const auto text = [](QGroupBox* box, const char* name, const QRect& geometry, const char* words,
                          const QString& style) {
        auto* label = PlaceFormChild<QLabel>(box, name, geometry, QString::fromUtf8(words));
        label->setStyleSheet(style);
        return label;
    };
    const auto qrCode = [](QGroupBox* box, const char* name, const QRect& geometry) {
        auto* label = PlaceFormChild<QLabel>(box, name, geometry);
        label->setMinimumSize(183, 214);
        label->setStyleSheet(QStringLiteral("background:#ffffff;"));
        return label;
    };
    text(groupBox4App1, "labelDesc1", { 170, 37, 87, 22 }, "纳维课堂", title)->setFixedSize(87, 22);
    qrlabel1 = qrCode(groupBox4App1, "qrlabel1", { 10, 140, 183, 214 });
    qrlabel2 = qrCode(groupBox4App1, "qrlabel2", { 220, 140, 183, 214 });
    text(groupBox4App1, "labelDesc12", { 90, 77, 266, 18 }, "上课自在,听课新享受；欢迎使用新课堂",
        line)
        ->setMinimumSize(266, 15);
    text(groupBox4App2, "labelDesc2", { 80, 40, 87, 22 }, "纳维学习", title)->setFixedSize(87, 22);
    text(groupBox4App2, "labelDesc21", { 23, 77, 201, 18 }, "预习复习订课写作业,一网打尽", line);
    text(groupBox4App2, "labelDesc22", { 70, 99, 121, 18 }, "欢迎使用纳维学习", line);
    qrlabel3 = qrCode(groupBox4App2, "qrlabel3", { 30, 140, 183, 214 });
}

// The three overlays (empty notice, loading box, failure text) start hidden because no load has
// begun yet. ConnectForm comes last, so nothing done while building the form can reach a slot.
SchoolEntryWidget::SchoolEntryWidget(QWidget* parent)
    : QFrame(parent)
    , ui(new Form)
{
    ui->setupUi(this);
    ui->groupBox4NoBook->hide();
    ui->groupBox4Loading->hide();
    ui->label4Failure->hide();
    ui->progressBar->setProgressColor(QColor(QStringLiteral("#fc3216")));
    ConnectForm();
}

SchoolEntryWidget::~SchoolEntryWidget()
{
    delete ui;
}

// Besides the buttons, the widget's own signals are wired to its own slots. Code that loads
// lessons can thus steer the page by emitting RequestBegin, RequestFailed or RequestFinished on it
// without calling the slots directly.
void SchoolEntryWidget::ConnectForm()
{
    connect(
        this, &SchoolEntryWidget::UpdateSchoolItems, this, &SchoolEntryWidget::OnUpdateSchoolItems);
    connect(this, &SchoolEntryWidget::SchoolListTypeChanged, this,
        &SchoolEntryWidget::OnSchoolListTypeChanged);
    // This entry and the download entry switch between the two boxes inside the page; they open no
    // web page.
    connect(
        ui->btnMyCourse, &QPushButton::clicked, this, &SchoolEntryWidget::SetLayout4GroupBoxSchool);
    connect(ui->btnAppDownload, &QPushButton::clicked, this,
        &SchoolEntryWidget::SetLayout4GroupBoxAppDownload);
    connect(ui->btn4Refresh, &QPushButton::clicked, this, &SchoolEntryWidget::OnRefresh);
    connect(ui->schoolChoose, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &SchoolEntryWidget::OnSchoolChanged);
    // Both booking buttons open the school's home page through OnMyCourseLinkJump, despite that
    // slot's name.
    connect(ui->btnBookCourse, &QPushButton::clicked, this, &SchoolEntryWidget::OnMyCourseLinkJump);
    connect(
        ui->btnBookCourse2, &QPushButton::clicked, this, &SchoolEntryWidget::OnMyCourseLinkJump);
    connect(
        ui->btnQACommunity, &QPushButton::clicked, this, &SchoolEntryWidget::OnQuestionsLinkJump);
    connect(
        ui->btnCourseCard, &QPushButton::clicked, this, &SchoolEntryWidget::OnStudyCardLinkJump);
    connect(ui->btnJob, &QPushButton::clicked, this, &SchoolEntryWidget::OnExerciseLinkJump);
    connect(ui->btnBuyCourse, &QPushButton::clicked, this, &SchoolEntryWidget::OnPrice1LinkJump);
    connect(ui->btn4GoingClass, &QPushButton::clicked, this, &SchoolEntryWidget::OnShowGoingClass);
    connect(
        ui->btn4HistoryClass, &QPushButton::clicked, this, &SchoolEntryWidget::OnShowHistoryClass);
    connect(this, &SchoolEntryWidget::RequestBegin, this, &SchoolEntryWidget::OnRequestBegin);
    connect(this, &SchoolEntryWidget::RequestFinished, this, &SchoolEntryWidget::OnRequestFinished);
    connect(this, &SchoolEntryWidget::RequestFailed, this, &SchoolEntryWidget::OnRequestFailed);
    connect(this, &SchoolEntryWidget::ShowBtnList4HistoryCourse, this,
        &SchoolEntryWidget::OnShowBtnList4HistoryCourse);
    connect(this, &SchoolEntryWidget::HideBtnList4HistoryCourse, this,
        &SchoolEntryWidget::OnHideBtnList4HistoryCourse);
}

// Names the resource folder for the pictures. Missing settings and an empty label both fall back
// to "x1.5", because an empty folder name would make each picture path built from it point
// nowhere.
QString SchoolEntryWidget::ScaleLabel() const
{
    ProfileSettings* settings = Nexus::GetSettings();
    const QString label = settings ? settings->m_strScaleLabel.get() : QString();
    return label.isEmpty() ? QStringLiteral("x1.5") : label;
}

QWidget* SchoolEntryWidget::GetListContainer() const
{
    return ui->shoolList;
}

// Stores the type and lets OnSchoolListTypeChanged restyle the tabs. There is no test for an
// unchanged type, so setting the same one again still hides the other list.
void SchoolEntryWidget::SetSchoolListType(int type)
{
    m_dwSchoolListType = type;
    emit SchoolListTypeChanged(type);
}

// ---- Schools ----------------------------------------------------------------

void SchoolEntryWidget::OnUpdateSchoolItems()
{
    DataManager* data = Data();
    // The box is filled once: later calls find entries and leave the user's choice alone. If the
    // school list was still empty, the count stays 0 and a later call can fill it.
    if (ui->schoolChoose->count() > 0 || !data)
        return;
    const QString current = data->m_strSchoolId;
    // A school the list does not name stays unchosen: showing the first
    // school would claim lessons the page does not show.
    m_dwCurSchoolIndex = -1;
    // Counts positions in the map's own order, which becomes the order of the box. OnSchoolChanged
    // turns an index back into a school by stepping through the map, so both must walk it alike:
    // the third school gets index 2 and is found again at begin() + 2.
    int n = 0;
    const QSignalBlocker quiet(ui->schoolChoose); // filling is not a choice
    for (const SchoolListInfoPtr& school : data->SchoolListMap()) {
        if (school->schoolId == current) {
            m_dwCurSchoolIndex = n;
            m_strSchoolProfile = school->schoolProfile;
        }
        ui->schoolChoose->addItem(school->schoolName);
        ++n;
    }
    ui->label4NoBook->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/schoollist/%1/no_book_course.png);"
                       "border:0px;}")
            .arg(ScaleLabel()));
    // Qt selects the first entry added to an empty box by itself. Setting the index, possibly -1,
    // replaces that selection with the real one, and the blocker still holds here so
    // OnSchoolChanged does not run.
    ui->schoolChoose->setCurrentIndex(m_dwCurSchoolIndex);
}

// Switches the page to another school: old rows and pager go, the upcoming tab comes back, the
// profile for the web links is replaced and the new school's data is requested. Rows for the new
// school are not built here.
void SchoolEntryWidget::OnSchoolChanged(int index)
{
    DataManager* data = Data();
    // An unchanged index means no new school, so the rows stay and no request goes out.
    if (index == m_dwCurSchoolIndex || !data)
        return;
    // The other school's pages are counted anew: its pager too.
    ClearBtnList4HistoryCourse();
    m_hisSchoolList.ClearItems();
    m_schoolList.ClearItems();
    SetSchoolListType(ListUpcoming);
    // One local map serves both the bounds check and the iterator, so the two cannot refer to
    // different containers.
    const SchoolListInfoMap schools = data->SchoolListMap();
    // An index of -1, which Qt reports when nothing is selected, ends here: the page has been
    // emptied but no request is sent. Stepping an iterator by such an index would be undefined.
    if (index < 0 || index >= schools.size())
        return;
    const SchoolListInfoPtr school = *std::next(schools.begin(), index);
    // Stored before the box is set, so that a change signal sent back by the box meets the
    // equal-index test at the top and stops there.
    m_dwCurSchoolIndex = index;
    ui->schoolChoose->setCurrentIndex(index);
    qDebug() << "SchoolEntryWidget::OnSchoolChanged, new school:" << school->schoolId;
    m_strSchoolProfile = school->schoolProfile;
    emit data->ParallelShoolInfoRequest(school->schoolId);
}

// Reloads the current school without changing the tab. m_bRefreshStatus acts as the gate: while a
// refresh is running, further clicks are dropped before they can clear the rows or send a second
// request.
void SchoolEntryWidget::OnRefresh()
{
    ProfileSettings* settings = Nexus::GetSettings();
    DataManager* data = Data();
    if (!settings || !data || settings->m_bRefreshStatus) {
        qDebug() << "into SchoolEntryWidget OnRefresh, and refresh status is true";
        return;
    }
    ClearBtnList4HistoryCourse();
    m_hisSchoolList.ClearItems();
    m_schoolList.ClearItems();
    // Set before the signal goes out. A directly connected slot runs inside the emit, and if it
    // finished and cleared the flag there, setting it afterwards would block every later refresh.
    settings->m_bRefreshStatus = true; // the load clears it
    emit data->ParallelShoolInfoRequest(data->m_strSchoolId);
}

// Renews the nickname along with the picture. Without a data manager the old name stays, but the
// picture is still replaced.
void SchoolEntryWidget::OnAvatarDownloadFinished(const QString& imagePath)
{
    qDebug() << "into SchoolEntryWidget::OnAvatarDownloadFinished, and imagePath:" << imagePath;
    if (DataManager* data = Data())
        ui->usrName->setText(data->m_strUsrNickName);
    ui->usrName->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ui->avatar->setImagePath(imagePath);
    ui->avatar->update();
    ui->avatar->show();
}

// ---- Lists and tabs ---------------------------------------------------------

void SchoolEntryWidget::OnSchoolListTypeChanged(int type)
{
    // Stores the type itself as well, because the tab slots call this method directly instead of
    // going through SetSchoolListType. It only hides the list that is left; showing the rows of
    // the new tab is up to the caller.
    if (type == ListUpcoming) {
        ui->btn4GoingClass->setStyleSheet(QString::fromLatin1(kChosenTabLeft));
        ui->btn4HistoryClass->setStyleSheet(QString::fromLatin1(kOtherTabRight));
        m_dwSchoolListType = ListUpcoming;
        m_hisSchoolList.hide();
        // The pager belongs to past lessons, so it goes away with them.
        OnHideBtnList4HistoryCourse();
    } else if (type == ListPast) {
        ui->btn4GoingClass->setStyleSheet(QString::fromLatin1(kOtherTabLeft));
        ui->btn4HistoryClass->setStyleSheet(QString::fromLatin1(kChosenTabRight));
        m_dwSchoolListType = ListPast;
        m_schoolList.hide();
    }
}

void SchoolEntryWidget::OnShowGoingClass()
{
    DataManager* data = Data();
    // Clicking the tab that is already chosen must not rebuild its rows or ask for the pictures
    // again.
    if (m_dwSchoolListType == ListUpcoming || !data)
        return;
    OnSchoolListTypeChanged(ListUpcoming);
    // After a failed load only the tab's look changes. The failure text stays, and neither rows
    // nor the empty notice appear beside it.
    if (m_bLoadFailed)
        return;
    if (data->SchoolInfoList().isEmpty()) {
        ui->groupBox4NoBook->show();
        return;
    }
    OnSchoolListGet();
    emit data->DownloadSchoolListAvatar();
    ui->groupBox4NoBook->hide();
}

// An empty past tab says so as the upcoming tab does: a blank list would
// read as a load still running. While a load runs, or after one failed,
// the load's end has said (or will say) what there is.
void SchoolEntryWidget::OnShowHistoryClass()
{
    DataManager* data = Data();
    if (m_dwSchoolListType == ListPast || !data)
        return;
    OnSchoolListTypeChanged(ListPast);
    if (m_bLoadFailed)
        return;
    if (data->HisSchoolInfoList().isEmpty()) {
        // isHidden reports a widget's own hidden state, whatever its parents do. isVisible would
        // also be false while the whole page is hidden, and a running load would then look
        // finished.
        if (ui->groupBox4Loading->isHidden() && ui->label4Failure->isHidden()) {
            // Centres the notice on the banner, which is as wide as the list panel: with a banner
            // of 807 px and the notice at 300 px, x is (807 - 300) / 2 = 253.
            ui->groupBox4NoBook->move(
                (ui->backgroundLabel->width() - ui->groupBox4NoBook->width()) / 2, 70);
            ui->groupBox4NoBook->show();
        }
        return;
    }
    OnHistorySchoolListGet();
    emit data->HistoryCourseDownloadById(Nexus::GetHistoryCurPage());
    ui->groupBox4NoBook->hide();
}

void SchoolEntryWidget::OnRequestBegin()
{
    // Forgets the last failure, which lets OnSchoolListGet build rows again. The failure text is
    // hidden with it, since OnRequestFinished reads that label to tell whether this load failed.
    m_bLoadFailed = false;
    ui->groupBox4NoBook->hide();
    ui->label4Failure->hide();
    ui->groupBox4Loading->move(
        (ui->backgroundLabel->width() - ui->groupBox4Loading->width()) / 2, 200);
    ui->groupBox4Loading->show();
    qDebug() << "SchoolEntryWidget::RequestBegin, pos:" << ui->groupBox4Loading->pos();
    // The old rows disappear with their panel for the length of the load; OnRequestFinished brings
    // the panel back.
    ui->shoolList->hide();
}

// Ends a load whether it succeeded or not: only this slot removes the loading box and shows the
// list panel again. OnRequestFailed does neither, so a failed load needs this signal too.
void SchoolEntryWidget::OnRequestFinished()
{
    DataManager* data = Data();
    // Judges only the list of the chosen tab, so past lessons do not hide that nothing is
    // upcoming. A missing data manager counts as empty.
    const bool empty = !data
        || (m_dwSchoolListType == ListUpcoming ? data->SchoolInfoList().isEmpty()
                                               : data->HisSchoolInfoList().isEmpty());
    // When the failure text is up, an empty list says nothing about bookings, so the notice is
    // held back.
    if (empty && ui->label4Failure->isHidden()) {
        ui->groupBox4NoBook->move(
            (ui->backgroundLabel->width() - ui->groupBox4NoBook->width()) / 2, 70);
        ui->groupBox4NoBook->show();
    }
    ui->groupBox4Loading->hide();
    ui->shoolList->show();
}

// The rows built during the load came from lists it could not renew: the
// failure text stands alone.
void SchoolEntryWidget::OnRequestFailed(bool network)
{
    // Stays set until the next OnRequestBegin. Meanwhile OnSchoolListGet and both tab slots refuse
    // to build rows, so lessons from an earlier load cannot appear under the failure text.
    m_bLoadFailed = true;
    ClearBtnList4HistoryCourse();
    m_hisSchoolList.ClearItems();
    m_schoolList.ClearItems();
    ui->groupBox4NoBook->hide();
    // The flag affects the wording only: a connection problem or a failed fetch. Both texts send
    // the user to the refresh button.
    ui->label4Failure->setText(network ? QStringLiteral("网络连接异常,请点击“刷新课表”重试")
                                       : QStringLiteral("课表获取失败,请点击“刷新课表”重试"));
    ui->label4Failure->move((ui->backgroundLabel->width() - ui->label4Failure->width()) / 2, 120);
    ui->label4Failure->show();
    // Lifts the text above its siblings, including the white list panel, which would otherwise be
    // able to cover it.
    ui->label4Failure->raise();
}

// ---- Layout -------------------------------------------------------------------

int SchoolEntryWidget::SetupLayout(QWidget* parent, int top)
{
    // Fits the page into the parent below a strip of top pixels; returns 0, or -1 without a
    // parent, in which case nothing is changed. The steps go from outside in: own size, side
    // frames, banner, then the box under the banner, because each one reads sizes set by the one
    // before.
    if (!parent)
        return -1;
    m_pParent = parent;
    // Qt hides a widget when it moves to another parent, which is why the method ends with show().
    setParent(parent);
    resize(parent->width(), parent->height() - top);
    move(0, top);
    ui->btn4HistoryClass->show();
    ui->btn4GoingClass->show();
    ui->leftFrame->setGeometry(0, 0, m_dwLeftFrameWidth, height());
    ui->leftFrame->resize(m_dwLeftFrameWidth, height());
    ui->leftFrame->show();
    ui->rightFrame->move(ui->leftFrame->width(), 0);
    ui->rightFrame->resize(width() - ui->leftFrame->width(), height());
    ui->rightFrame->show();
    // Leaves 10 px on either side of the banner and caps it at m_dwMaxWidth. With the right frame
    // at its minimum of 827 px and no lower cap, the banner is 807 px wide and starts at x = 10.
    const int bannerWidth = qMin(m_dwMaxWidth, ui->rightFrame->width() - 20);
    ui->backgroundLabel->resize(bannerWidth, bannerWidth / m_dwBannerRatio);
    ui->backgroundLabel->move((ui->rightFrame->width() - ui->backgroundLabel->width()) / 2, 10);
    if (DataManager* data = Data())
        ui->usrName->setText(data->m_strUsrNickName);
    ui->backgroundLabel->setImagePath(QStringLiteral(":resource/schoollist/background.png"));
    ui->backgroundLabel->update();
    ui->label4NoBook->setStyleSheet(
        QStringLiteral("QPushButton{image: url(:resource/schoollist/%1/no_book_course.png);"
                       "border:0px;}")
            .arg(ScaleLabel()));
    // Lays out again whichever box was showing, so a resize does not throw the user back from the
    // download box to the lessons.
    if (m_dwGroupBoxType == BoxAppDownload)
        SetLayout4GroupBoxAppDownload();
    else
        SetLayout4GroupBoxSchool();
    StyleMenuButtons();
    ui->topLeftFrame->resize(ui->leftFrame->width(), ui->topLeftFrame->height());
    ui->topLeftFrame->move(15, 0);
    // The frame itself was moved 15 px to the right, so 15 is taken off again to centre the user
    // box on the left column. At a width of 173: (173 - 121) / 2 - 15 = 11 inside the frame, which
    // is 26 from the column's edge.
    ui->groupBox4UsrInfo->move(
        (ui->topLeftFrame->width() - ui->groupBox4UsrInfo->width()) / 2 - 15, 0);
    // The lower frame gets the height that the user block leaves, and starts where that block
    // ends.
    ui->bottomLeftFrame->resize(
        ui->leftFrame->width(), ui->leftFrame->height() - ui->topLeftFrame->height());
    ui->bottomLeftFrame->move(0, ui->topLeftFrame->height());
    ui->groupBox4Select->move((ui->leftFrame->width() - ui->groupBox4Select->width()) / 2, 0);
    if (ui->groupBox4NoBook->isVisible())
        ui->groupBox4NoBook->move(
            (ui->backgroundLabel->width() - ui->groupBox4NoBook->width()) / 2, 70);
    // Only the chosen tab's rows are placed in the resized panel. The other list is hidden so that
    // its rows do not show through.
    if (m_schoolList.count() > 0 && m_dwSchoolListType == ListUpcoming) {
        m_schoolList.OnUpdateUI(ui->shoolList);
        m_hisSchoolList.hide();
    } else if (m_hisSchoolList.count() > 0 && m_dwSchoolListType == ListPast) {
        m_hisSchoolList.OnUpdateUI(ui->shoolList);
        m_schoolList.hide();
    }
    OnUpdateLayoutBtnList4HistoryCourse();
    show();
    return 0;
}

// Serves both as the menu entry's click slot and as a step of SetupLayout. It reads the banner's
// size and the page's height without setting them, so SetupLayout must have run for the result to
// fit.
void SchoolEntryWidget::SetLayout4GroupBoxSchool()
{
    ui->groupBox4AppDown->hide();
    // Has to be set before StyleMenuButtons below, which reads it to decide which entry looks
    // active; SetupLayout reads it too when the page is resized.
    m_dwGroupBoxType = BoxLessons;
    QGroupBox* box = ui->groupBox4School;
    const int bannerWidth = ui->backgroundLabel->width();
    // With a page 600 px high and a banner of 108, the box is 600 - 108 - 20 = 472 high. It starts
    // at 118 and ends at 590, which leaves 10 px at the bottom.
    box->resize(qMin(m_dwMaxWidth, bannerWidth), height() - ui->backgroundLabel->height() - 20);
    box->move((ui->rightFrame->width() - box->width()) / 2, ui->backgroundLabel->height() + 10);
    // The pair is centred as one block: on an 807 px banner the first tab starts at (807 - 242) /
    // 2 = 282 and the second at 403, exactly where the first ends.
    ui->btn4GoingClass->move((bannerWidth - 2 * ui->btn4GoingClass->width()) / 2, 13);
    ui->btn4HistoryClass->move(ui->btn4GoingClass->x() + ui->btn4GoingClass->width(), 13);
    ui->btn4Refresh->move(bannerWidth - ui->btn4Refresh->width() - 10, 13);
    // The 38 px together with the 36 px tab height cover the panel's offset of 70 and a 4 px
    // margin. In a box 472 px high the panel is 398 high and ends at 468.
    ui->shoolList->resize(bannerWidth, box->height() - ui->btn4GoingClass->height() - 38);
    box->show();
    StyleMenuButtons();
}

// Counterpart of SetLayout4GroupBoxSchool with the same outer box, so the two can take each
// other's place under the banner. It depends on the banner's size in the same way.
void SchoolEntryWidget::SetLayout4GroupBoxAppDownload()
{
    ui->groupBox4School->hide();
    m_dwGroupBoxType = BoxAppDownload;
    QGroupBox* box = ui->groupBox4AppDown;
    const int bannerWidth = ui->backgroundLabel->width();
    box->resize(qMin(m_dwMaxWidth, bannerWidth), height() - ui->backgroundLabel->height() - 20);
    box->move((ui->rightFrame->width() - box->width()) / 2, ui->backgroundLabel->height() + 10);
    // Splits the free width into three equal gaps: left, between and right. At 807 px that is (807
    // - 441 - 231) / 3 = 45, so the boxes start at 45 and 531 and the second ends 45 px before the
    // edge.
    const int gap = (bannerWidth - ui->groupBox4App1->width() - ui->groupBox4App2->width()) / 3;
    const int y = (box->height() - ui->groupBox4App1->height()) / 2;
    ui->groupBox4App1->move(gap, y);
    ui->groupBox4App2->move(2 * gap + ui->groupBox4App1->width(), y);
    // The order of the labels in the loop decides which picture each one gets, from QRCode1.png to
    // QRCode3.png.
    int n = 1;
    for (QLabel* code : { ui->qrlabel1, ui->qrlabel2, ui->qrlabel3 }) {
        const QPixmap picture(
            QStringLiteral(":resource/schoollist/%1/QRCode%2.png").arg(ScaleLabel()).arg(n++));
        // Stretches the picture to the label's size without keeping its proportions, so the label
        // is filled completely.
        code->setPixmap(
            picture.scaled(code->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    box->show();
    StyleMenuButtons();
}

// Rebuilds the picture sheets of all seven menu entries. It has to run after m_dwGroupBoxType
// changes, or the old entry would go on looking active.
void SchoolEntryWidget::StyleMenuButtons()
{
    const QString scale = ScaleLabel();
    // Passing the three strings to a single arg call replaces %1, %2 and %3 in one pass, so text
    // that has been filled in is not searched for further markers.
    const auto style = [&scale](QPushButton* button, const char* normal, const char* hover) {
        button->setStyleSheet(QString::fromLatin1(kMenuStyle)
                                  .arg(scale, QLatin1String(normal), QLatin1String(hover)));
    };
    style(ui->btnBookCourse, "book_course.png", "book_course_hover.png");
    style(ui->btnJob, "job.png", "job_hover.png");
    style(ui->btnCourseCard, "course_card.png", "course_card_hover.png");
    style(ui->btnQACommunity, "qa_community.png", "qa_community_hover.png");
    style(ui->btnBuyCourse, "buy_course.png", "buy_course_hover.png");
    // The pair acts as tabs: the one whose box is shown keeps its hover look.
    const bool lessons = m_dwGroupBoxType == BoxLessons;
    style(
        ui->btnMyCourse, lessons ? "my_course_hover.png" : "my_course.png", "my_course_hover.png");
    style(ui->btnAppDownload, lessons ? "app_download.png" : "app_download_hover.png",
        "app_download_hover.png");
}

// ---- Web links ------------------------------------------------------------------

void SchoolEntryWidget::OpenSchoolPage(const char* path) const
{
    // The address combines the page's path with the profile of the chosen school.
    // OnUpdateSchoolItems and OnSchoolChanged keep that profile in step with the box, so the links
    // follow the school on show.
    WebLink::Open(SchoolWebLink::Resolve(
        SchoolWebLink::Template(QString::fromLatin1(path)), m_strSchoolProfile));
}

void SchoolEntryWidget::OnMyCourseLinkJump()
{
    OpenSchoolPage("/home");
}

void SchoolEntryWidget::OnExerciseLinkJump()
{
    OpenSchoolPage("/student/exercises");
}

void SchoolEntryWidget::OnStudyCardLinkJump()
{
    OpenSchoolPage("/studycards");
}

void SchoolEntryWidget::OnQuestionsLinkJump()
{
    OpenSchoolPage("/questions");
}

void SchoolEntryWidget::OnPrice1LinkJump()
{
    OpenSchoolPage("/price/1");
}

void SchoolEntryWidget::OnOrdersLinkJump()
{
    OpenSchoolPage("/orders");
}

void SchoolEntryWidget::OnCouponLinkJump()
{
    OpenSchoolPage("/coupons");
}

void SchoolEntryWidget::OnGiftCodeLinkJump()
{
    OpenSchoolPage("/gift/code");
}

void SchoolEntryWidget::OnRoomHelpLinkJump()
{
    OpenSchoolPage("/help/meeting/help.html");
}

void SchoolEntryWidget::OnPersonalLinkJump()
{
    OpenSchoolPage("/home");
}

// Opens no page itself: it announces the room password phase through the login progress signal,
// the same signal the password dialog emits once a room has been entered.
void SchoolEntryWidget::OnRoomPwdEnter()
{
    emit Nexus::Instance()->UpdateLoginProgress(LoginPhaseRoomPassword);
}

// Rebuilds the upcoming rows from the data manager's current list. It returns without touching the
// rows when the data manager or the settings are missing.
void SchoolEntryWidget::OnSchoolListGet()
{
    DataManager* dataManager = Nexus::GetDataManager();
    ProfileSettings* settings = Nexus::GetSettings();
    if (!dataManager || !settings)
        return;
    // Rows for upcoming lessons must not land in the panel while the past tab is chosen or a
    // failure is shown. OnShowGoingClass therefore switches the type before it calls this method.
    if (SchoolListType() != ListUpcoming || m_bLoadFailed) {
        qDebug() << "into Nexus::OnSchoolListGet, and current schoolList type is history list";
        return;
    }
    // Clearing first keeps a repeated call from listing each lesson twice.
    m_schoolList.ClearItems();
    // Taken once so that every row is judged against the same moment, even if the loop runs across
    // a minute's end.
    const QDateTime now = QDateTime::currentDateTime();
    const bool studentUrlEmpty = settings->m_strCourseStuCurrentUrl.get().isEmpty();
    const QList<SchoolInfoPtr> lessons = dataManager->SchoolInfoList();
    for (int i = 0; i < lessons.size(); ++i) {
        // The row has no parent yet, and Qt would show such a widget as a window of its own. It
        // stays hidden until the list has been placed in its container.
        auto* row = new SchoolItem;
        row->hide();
        // The i == 0 argument marks the first lesson of the list, so the result depends on the
        // order the data manager delivers.
        row->Fill(LessonRow::Upcoming(
            *lessons[i], dataManager->m_dwSchoolRole, studentUrlEmpty, i == 0, now));
        m_schoolList.AddItem(row);
    }
    // Runs once after all rows are in, and also for an empty list, rather than laying the panel
    // out again for each added row.
    m_schoolList.OnUpdateUI(GetListContainer());
}
