#include "window/titlebar/UserGuideWidget.h"

#include "app/Nexus.h"
#include "widgets/DPIWidget4RectPixmap.h"
#include "widgets/FormPlacement.h"

#include <QDebug>
#include <QPushButton>

namespace {

const char kRootPath[] = ":resource/userGuide/";
const char kStudentPages[] = "1|2|3|4|5|6|7";
const char kTeacherPages[] = "1|2|3|4|5|6|7|8";
constexpr int kArrow = 48;
constexpr QSize kExitButton(88, 36);

const char kExitStyle[]
    = "QPushButton{border:1px solid #ffffff;font: 16px Microsoft YaHei;background:rgba(0,0,0,0);"
      "color:#ffffff;border-radius: 4px;}"
      "QPushButton::hover{border:1px solid #ffffff;font: 16px Microsoft YaHei;"
      "background:rgba(0,0,0,50);color:#ffffff;border-radius: 4px;}";
const char kExitLastPageStyle[]
    = "QPushButton{border:1px solid #ff4845;font: 16px Microsoft YaHei;background:#ff4845;"
      "color:#ffffff;border-radius: 4px;}"
      "QPushButton::hover{background-color: #ff9999;border: 1px solid #ff9999;"
      "border-radius: 2px;color: rgb(255,255,255);font:16px Microsoft YaHei;}";

QString ArrowStyle(const char* name)
{
    return QStringLiteral("QPushButton{image: url(:resource/userGuide/%1.png);border:0px;}"
                          "QPushButton::hover{image: url(:resource/userGuide/%1_hover.png);"
                          "border:0px;}")
        .arg(QLatin1String(name));
}

} // namespace

UserGuideWidget::UserGuideWidget(QWidget* parent)
    : QWidget(parent)
    , m_pImage(new DPIWidget4RectPixmap(this))
    , m_pLastPage(new QPushButton(this))
    , m_pNextPage(new QPushButton(this))
    , m_pExitGuide(new QPushButton(QStringLiteral("退出引导"), this))
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint
        | Qt::WindowStaysOnTopHint);
    m_pLastPage->setObjectName(QStringLiteral("btnLastPage"));
    m_pLastPage->setFixedSize(kArrow, kArrow);
    m_pLastPage->setStyleSheet(ArrowStyle("last_page"));
    m_pNextPage->setObjectName(QStringLiteral("btnNextPage"));
    m_pNextPage->setFixedSize(kArrow, kArrow);
    m_pNextPage->setStyleSheet(ArrowStyle("next_page"));
    m_pExitGuide->setObjectName(QStringLiteral("btnExitGuide"));
    m_pExitGuide->setFixedSize(kExitButton);
    StyleExitButton(false);
    for (QPushButton* button : { m_pLastPage, m_pNextPage, m_pExitGuide })
        button->setCursor(Qt::PointingHandCursor);
    connect(m_pLastPage, &QPushButton::clicked, this, &UserGuideWidget::OnClickedLastPage);
    connect(m_pNextPage, &QPushButton::clicked, this, &UserGuideWidget::OnClickedNextPage);
    connect(m_pExitGuide, &QPushButton::clicked, this, &QWidget::hide);
}

void UserGuideWidget::SetCurrentRole(int role)
{
    m_dwCurrentRole = role;
    m_vPagePath.clear();
    m_dwCurrentPage = 0;
    const bool teacher = role == RoleTeacherSide;
    const QString folder = teacher ? QStringLiteral("teacher/") : QStringLiteral("student/");
    const QString pages = QString::fromLatin1(teacher ? kTeacherPages : kStudentPages);
    for (const QString& name : pages.split(QLatin1Char('|'))) {
        m_vPagePath << QLatin1String(kRootPath) + folder + name + QStringLiteral(".jpg");
        if (teacher)
            qDebug() << "guide path for teacher:" << m_vPagePath.last();
    }
    m_pImage->setImagePath(m_vPagePath.first());
}

void UserGuideWidget::ShowGuide()
{
    m_dwCurrentPage = 0;
    QWidget* mainWindow = Nexus::GetMainWindow();
    if (!mainWindow)
        return;
    AdoptChild(this, mainWindow);
    const int w = mainWindow->width();
    const int h = mainWindow->height();
    setGeometry(0, 0, w, h);
    m_pImage->setGeometry(0, 0, w, h);
    m_pLastPage->move(35, (h - kArrow) / 2);
    m_pLastPage->hide();
    m_pNextPage->move(w - kArrow - kArrow, (h - kArrow) / 2);
    m_pNextPage->show();
    m_pExitGuide->move(w - kExitButton.width() - 200, 61);
    m_pExitGuide->show();
    show();
    raise();
}

QString UserGuideWidget::ShownPage() const
{
    return m_pImage->imagePath();
}

void UserGuideWidget::ShowPage(int page)
{
    m_dwCurrentPage = page;
    m_pImage->setImagePath(m_vPagePath.value(page));
    m_pImage->update();
}

void UserGuideWidget::StyleExitButton(bool lastPage)
{
    m_pExitGuide->setStyleSheet(QString::fromLatin1(lastPage ? kExitLastPageStyle : kExitStyle));
}

void UserGuideWidget::OnClickedLastPage()
{
    qDebug() << "into OnClickedLastPage, and dwCurrentPage:" << m_dwCurrentPage;
    if (m_dwCurrentPage == 0)
        return;
    ShowPage(m_dwCurrentPage - 1);
    qDebug() << "into OnClickedLastPage, and curr url:" << ShownPage();
    if (m_dwCurrentPage == 0)
        m_pLastPage->hide();
    if (m_pNextPage->isHidden()) {
        m_pNextPage->show();
        StyleExitButton(false);
    }
}

void UserGuideWidget::OnClickedNextPage()
{
    qDebug() << "into OnClickedNextPage, and dwCurrentPage:" << m_dwCurrentPage;
    if (m_dwCurrentPage >= m_vPagePath.size() - 1)
        return;
    ShowPage(m_dwCurrentPage + 1);
    qDebug() << "into OnClickedNextPage, and curr url:" << ShownPage();
    if (m_pLastPage->isHidden())
        m_pLastPage->show();
    if (m_dwCurrentPage == m_vPagePath.size() - 1) {
        m_pNextPage->hide();
        StyleExitButton(true);
    }
}
