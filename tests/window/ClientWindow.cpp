/*
 * Drives the real client from a test: starts it against a given service, logs in, enters a lesson
 * and looks at the result. The steps build on each other in that order, as TeachersLesson shows,
 * and share the Nexus singletons, whose profile tells when a step is done. The waits keep the
 * event loop turning, so replies and timers are handled meanwhile, and a step that runs out of
 * time comes back as false or null.
 */
#include "ClientWindow.h"

#include "app/Nexus.h"
#include "app/Profile.h"
#include "core/ClassroomTypes.h"
#include "core/ScaleTable.h"
#include "data/DataManager.h"
#include "media/Player.h"
#include "media/PlayerItem.h"
#include "media/VideoView.h"
#include "window/RightArea.h"
#include "window/titlebar/UserGuideWidget.h"

#include <QDir>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace nvclass::test {

namespace {

// Upper bounds, not measures: each wait ends with the step it waits for.
// Beside a heavily loaded machine entering a lesson took past 20 s.
constexpr int kStepMs = 120000;

} // namespace

std::unique_ptr<MainWindow> StartClientWindow(const QString& serviceUrl)
{
    // Both addresses are in the environment before Starting, so that whatever start-up reads finds
    // the test's service.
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
    // The login address is empty until the configuration has arrived, so it serves as the sign of
    // that. The wait lasts up to kStepMs, two minutes.
    const bool configured = QTest::qWaitFor(
        [] { return !Nexus::GetProfile()->m_strUserLoginUrl.get().isEmpty(); }, kStepMs);
    if (!configured)
        return nullptr;
    return window;
}

bool LogIn(MainWindow& window, const QString& user, const QString& password,
    const std::function<void()>& filledIn)
{
    NewLoginWidget& login = window.LoginWidget();
    // The names are the edits' object names in the login window; renaming one there breaks the
    // lookup, whose result is used unchecked.
    for (const auto& [name, text] :
        { std::pair { "usrNameEdit", user }, { "pwdEdit", password } }) {
        auto* edit = login.findChild<QLineEdit*>(QString::fromLatin1(name));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    if (filledIn)
        filledIn();
    QTest::mouseClick(login.findChild<QPushButton*>(QStringLiteral("btnLogin")), Qt::LeftButton);
    return QTest::qWaitFor(
        [&window] {
            // At least one upcoming lesson is required: an account without any waits out the full
            // time and gets false.
            return window.Lobby().UpcomingList().RowCount() >= 1
                && !Nexus::GetProfile()->m_bRefreshStatus;
        },
        kStepMs);
}

bool EnterLesson(const QString& sessionId)
{
    // A signal returns no result, so success is read from the login phase in the profile.
    emit Nexus::GetDataManager()->RoomEntry(sessionId);
    return QTest::qWaitFor(
        [] { return Nexus::GetProfile()->m_dwLoginPhase == LoginPhaseInClassroom; }, kStepMs);
}

std::unique_ptr<MainWindow> TeachersLesson(const QString& serviceUrl)
{
    std::unique_ptr<MainWindow> window = StartClientWindow(serviceUrl);
    // The checks run left to right and stop at the first failure, so a null window is never
    // dereferenced and no lesson is entered without a login.
    if (!window || !LogIn(*window, QStringLiteral("teacher"), QStringLiteral("teach123"))
        || !EnterLesson(QStringLiteral("10001")))
        return nullptr;
    window->resize(1366, 768);
    window->show();
    return window;
}

QPushButton* VisibleButton(QWidget& root, const QString& text)
{
    for (QPushButton* button : root.findChildren<QPushButton*>()) {
        // isVisible is also false when a parent is hidden, so buttons on pages not on show are
        // passed over.
        if (button->isVisible() && button->text() == text)
            return button;
    }
    return nullptr;
}

quint64 PaintedFrames(MainWindow& window, int uid)
{
    // 0 can also mean a tile on show that has painted nothing yet.
    const PlayerItem* tile = window.Right().PlayerPane().Tile(uid);
    return tile && tile->isVisible() && tile->NativeView() ? tile->NativeView()->PaintedFrames()
                                                           : 0;
}

void SaveTour(MainWindow& window, QWidget& widget, const QString& name)
{
    const QString folder = qEnvironmentVariable("NVCLASS_TOUR_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The first lesson's guide lies over everything.
    if (window.Guide().isVisible())
        window.Guide().ExitButton()->click();
    // The picture format follows from the suffix of the name, such as .png.
    widget.grab().save(folder + QLatin1Char('/') + name);
}

} // namespace nvclass::test
