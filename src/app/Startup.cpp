#include "app/Startup.h"

#include "core/TrustedCertificates.h"

#include "app/Nexus.h"
#include "app/OpenGlChoice.h"
#include "app/PaintedWindowLog.h"
#include "app/Profile.h"
#include "core/DebugLog.h"
#include "core/DownldManager.h"
#include "core/InterfaceLanguage.h"
#include "core/Resources.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "lobby/ProxySettings.h"
#include "lobby/downLoadExeFile.h"
#include "platform/HeapPolicy.h"
#include "platform/QuitSignalWatcher.h"
#include "platform/ScreenShot.h"
#include "widgets/ScreenFit.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QThread>
#include <QUrl>

namespace {

// Set once the main window exists; only the screenshot callbacks read it.
MainWindow* g_mainWindow = nullptr;

void showUpdateOrLogin(DataManager* dataManager, downLoadExeFile& updater, MainWindow& window)
{
    Profile* profile = Nexus::GetProfile();
    if (dataManager && profile && dataManager->VersionCheck() == 1) {
        const QUrl url(profile->m_strUpdateServerUrl.get());
        if (updater.isFileNameEmpty(url)) {
            updater.SetUrl(url);
            updater.ShowUpdateInfo();
            return;
        }
        // An update without an installer to fetch cannot be offered; leaving
        // the user with no window at all would strand them at the tray.
        qDebug() << " downLoadExeFile, filename is empty";
    } else {
        qDebug() << "no need update .";
    }
    window.LoginWidget().ShowLoginWindow();
}

} // namespace

// The design's fonts are Windows/macOS fonts; Noto Sans CJK SC gives the
// same Chinese letterforms here.
void ApplyClientFont()
{
    for (const char* family : { "Microsoft YaHei UI", "Microsoft YaHei" })
        QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("Noto Sans CJK SC"));
    QFont font;
    font.setFamily(QStringLiteral("Microsoft YaHei UI"));
    QApplication::setFont(font);
}

void OnScreenShotSendCallBack(const char* path)
{
    const QString text = QString::fromUtf8(path ? path : "");
    qDebug() << "in OnScreenShotSendCallBack, OnScreenShotSendCallBack value :" << text;
    if (g_mainWindow)
        g_mainWindow->OnScreenShotSend(text);
}

void OnCourseReportSendCallBack(const char* path)
{
    const QString text = QString::fromUtf8(path ? path : "");
    qDebug() << "in OnCourseReportSendCallBack, OnCourseReportSendCallBack value :" << text;
    if (g_mainWindow)
        g_mainWindow->OnCourseReportSend(text);
}

void ConnectUpdater(downLoadExeFile& updater, MainWindow& window)
{
    QObject::connect(
        &updater, &downLoadExeFile::Declined, &window, [&window] { window.LoginWidget().show(); });
}

int RunClient(int argc, char** argv)
{
    HeapPolicy::ShareHeapsAmongThreads();
    OpenGlChoice openGl;
    openGl.LeaveOutUnlessChosen();
    RegisterResources();
    QCoreApplication::setApplicationName(QStringLiteral("NvClass"));
    const QString scaleValue = QStringLiteral("1.5");
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setAttribute(Qt::AA_PluginApplication, true);
    QApplication app(argc, argv);
    QuitSignalWatcher quitWatcher;
    QObject::connect(
        &quitWatcher, &QuitSignalWatcher::QuitRequested, [] { Nexus::Instance()->quit(); });
    SetScreenShotSend(OnScreenShotSendCallBack);
    SetCourseReportSend(OnCourseReportSendCallBack);
    ApplyClientFont();
    qDebug() << "main thread:" << QThread::currentThreadId();

    Nexus::Instance()->Starting();
    Profile* profile = Nexus::GetProfile();
    ApplyScaleValue(scaleValue, *profile);

    MainWindow window;
    window.resize(1000, 640);
    window.setMinimumSize(1000, 640);
    ScreenFit::Attach(&window, window.minimumSize());
    window.setAttribute(Qt::WA_MacNoShadow);
    window.hide();
    g_mainWindow = &window;

    profile->StartThreads();
    if (profile->GetLogDebugFlag() == 1)
        StartFileLogging([&window](const QString& path) { window.OnLogFileCleanup(path); });
    // Before any of Qt's own dialogs or menus is made, and once the log file
    // is open, so that a missing catalogue is told there.
    InterfaceLanguage::InstallQtCatalogue();
    // Once the log file is open (so that both say so there) and before the
    // first request: the configuration, the IP look-up and the version check
    // go through the trusted CAs and the stored proxy too.
    AddTrustedCaFromEnvironment();
    ProxySettings::ApplyStored();
    DataManager* dataManager = Nexus::GetDataManager();
    dataManager->DownloadServConfig();
    new PaintedWindowLog(&window.LoginWidget(), QStringLiteral("login window"));
    window.RegisterNexusObjects();
    window.InitUI();
    openGl.HandBack();
    window.LoginWidget().hide();
    emit Nexus::GetDownldManager()->GetUserISPInfo();

    downLoadExeFile updater;
    updater.hide();
    new PaintedWindowLog(&updater, QStringLiteral("updater window"));
    ConnectUpdater(updater, window);
    showUpdateOrLogin(dataManager, updater, window);
    // A quit asked for while start-up waited on the network ended only the
    // waits of that moment: the main loop must not begin after it.
    if (!Nexus::Instance()->IsRunning())
        return 0;
    return app.exec();
}
