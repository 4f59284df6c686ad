#include "window/TopArea.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/ProfileSettings.h"
#include "data/DataManager.h"

#include <QLabel>

TopArea::TopArea(QWidget* parent)
    : QFrame(parent)
    , m_pTitle(new QLabel(this))
{
    setObjectName(QStringLiteral("TopArea"));
    setStyleSheet(QStringLiteral("#TopArea{background:#ffffff;border-bottom:1px solid #e8e8e8;}"));
    m_pTitle->setStyleSheet(QStringLiteral("color:#333333;font:16px Microsoft YaHei;"));
    m_pTitle->setAlignment(Qt::AlignCenter);
}

int TopArea::SetupLayout(QWidget* window)
{
    if (!window)
        return -1;
    setParent(window);
    setGeometry(0, 0, window->width(), kHeight);
    m_pTitle->setGeometry(rect());
    ProfileSettings* settings = Nexus::GetSettings();
    DataManager* dataManager = Nexus::GetDataManager();
    const bool inClassroom = settings && settings->m_dwLoginPhase == LoginPhaseInClassroom;
    m_pTitle->setText(inClassroom && dataManager ? dataManager->m_strLessonName.get()
                                                 : QStringLiteral("纳维课堂"));
    show();
    raise();
    return 0;
}

QString TopArea::Title() const
{
    return m_pTitle->text();
}
