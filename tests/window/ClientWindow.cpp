#include "ClientWindow.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"

#include <QTest>

namespace nvclass::test {

std::unique_ptr<MainWindow> StartClientWindow(const QString& serviceUrl)
{
    qputenv("NVCLASS_CLASSROOM_URL", serviceUrl.toUtf8());
    qputenv("NVCLASS_IP_LOOKUP_URL", serviceUrl.toUtf8());
    Nexus::Instance()->Starting();
    ApplyScaleValue(QStringLiteral("1.5"), *Nexus::GetProfile());
    auto window = std::make_unique<MainWindow>();
    window->resize(1000, 640);
    window->setMinimumSize(1000, 640);
    Nexus::GetProfile()->StartThreads();
    Nexus::GetDataManager()->DownloadServConfig();
    window->RegisterNexusObjects();
    window->InitUI();
    const bool configured = QTest::qWaitFor(
        [] { return !Nexus::GetProfile()->m_strUserLoginUrl.get().isEmpty(); }, 10000);
    if (!configured)
        return nullptr;
    return window;
}

} // namespace nvclass::test
