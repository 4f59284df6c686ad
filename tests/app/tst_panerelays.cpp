#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "platform/UserDefaults.h"
#include "window/MainWindow.h"

#include <QWidget>

namespace {

// A loading page whose author misspelt one relay and gave the other the
// wrong argument type.
class MisspeltLoadingUI : public QWidget
{
    Q_OBJECT
signals:
    void ValueChanged(const QString& percent);
public slots:
    void OnRenderLoadingMsg(const QString&) { }
};

class GoodLoadingUI : public QWidget
{
    Q_OBJECT
signals:
    void ValueChanged(int percent);
public slots:
    void OnRendLoadingMsg(const QString& text) { texts << text; }

public:
    QStringList texts;
};

const QString kFault = QStringLiteral("relay fault");

} // namespace

// The registry reaches the panes only by the relay names listed beside its
// Pane enum: a pane that does not answer one of its own is reported when it
// registers and again when the relay is made, never skipped in silence.
class TestPaneRelays : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/relays.ini"));
        Nexus::ReleaseInstance();
    }

    void cleanup() { Nexus::ReleaseInstance(); }

    void aWrongNameAndAWrongTypeAreReported()
    {
        MisspeltLoadingUI pane;
        const QStringList faults = Nexus::MissingRelays(Nexus::Pane::LoadingUI, &pane);
        QCOMPARE(faults.size(), 2);
        QVERIFY(faults.filter(QStringLiteral("has no OnRendLoadingMsg(QString)")).size() == 1);
        QVERIFY(faults.filter(QStringLiteral("takes other argument types than ValueChanged(int)"))
                    .size()
            == 1);
        QVERIFY(faults.first().contains(QStringLiteral("LoadingUI")));

        GoodLoadingUI good;
        QVERIFY(Nexus::MissingRelays(Nexus::Pane::LoadingUI, &good).isEmpty());
    }

#ifdef QT_NO_DEBUG
    // A debug build stops at the report's assertion instead.
    void registeringAndRelayingAreReportedInTheLog()
    {
        nvclass::test::LogCapture log;
        MisspeltLoadingUI pane;
        pane.show();
        Nexus::SetPane(Nexus::Pane::LoadingUI, &pane);
        QVERIFY(log.contains(kFault
            + QStringLiteral(": pane LoadingUI (MisspeltLoadingUI) has no "
                             "OnRendLoadingMsg(QString)")));
        Nexus::Instance()->OnRendLoadingMsg(QStringLiteral("提示"));
        QVERIFY(log.contains(kFault
            + QStringLiteral(": pane LoadingUI has no "
                             "OnRendLoadingMsg(QString); not called")));
    }
#endif

    void aRelayReachesTheMemberItNames()
    {
        nvclass::test::LogCapture log;
        GoodLoadingUI pane;
        pane.show();
        Nexus::SetPane(Nexus::Pane::LoadingUI, &pane);
        Nexus::Instance()->OnRendLoadingMsg(QStringLiteral("提示:获取用户列表成功"));
        QCOMPARE(pane.texts, QStringList { "提示:获取用户列表成功" });
        QVERIFY(!log.contains(kFault));
    }

    // Every pane the main window registers answers all of its relays. A new
    // pane is checked here as soon as the main window registers it. The
    // lobby's pages and the lesson's panes are built (and registered) when
    // first asked for.
    void everyRegisteredPaneAnswersItsRelays()
    {
        nvclass::test::LogCapture log;
        MainWindow window;
        window.RegisterNexusObjects();
        window.Lobby();
        window.Left();
        int registered = 0;
        for (int i = 0; i < int(Nexus::Pane::Count); ++i) {
            const auto pane = Nexus::Pane(i);
            if (QObject* object = Nexus::GetPane(pane)) {
                ++registered;
                QCOMPARE(Nexus::MissingRelays(pane, object), QStringList());
            }
        }
        QVERIFY(registered > 0);
        QVERIFY(!log.contains(kFault));
    }
};

NVCLASS_TEST_MAIN(TestPaneRelays)
#include "tst_panerelays.moc"
