/*
 * Tests the picker against two sources of windows. The grid, hint and placement tests install a
 * FixedWindowList as the WindowList instance, so the test itself sets which windows exist and what
 * their pictures look like, and they put nullptr back at their end. The last two tests use the
 * list of the X server and a second process, whose windows are told by its process id. Those two
 * depend on their order: the first starts the helper, the second finds it still running, and
 * cleanupTestCase ends it.
 */
#include "PrivateDisplay.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "media/ScreenShare.h"
#include "media/ScreenShareItem.h"
#include "media/ScreenShareTable.h"
#include "platform/FixedWindowList.h"
#include "platform/WindowList.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// The colour windowhelper.cpp gives its windows in their style sheet; the two must change
// together.
const QColor kHelperColour(30, 144, 255);

// Samples the middle of a thumbnail. Without a picture the result is an invalid QColor, which
// equals no real colour, so a waiting comparison goes on waiting.
QColor CentreColour(const QLabel* label)
{
    const QPixmap picture = label->pixmap(Qt::ReturnByValue);
    if (picture.isNull())
        return QColor();
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The default pid is that of some other program; fields not set here keep the defaults of
// WindowDescription.
WindowDescription Window(qint64 number, const QRectF& bounds, qint64 pid = 500,
    const QString& owner = QStringLiteral("editor"))
{
    WindowDescription window;
    window.windowNumber = number;
    window.bounds = bounds;
    window.ownerPid = pid;
    window.ownerName = owner;
    return window;
}

} // namespace

// Lets the struct travel as a test data column. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(WindowDescription)

// The window picker: what it keeps of the screen's windows, its grid, and
// on a real X server with a window manager, the windows of another program
// with their pictures.
class TestWindowPicker : public QObject
{
    Q_OBJECT

    QProcess m_helper;

    // The helper's windows as the X11 list sees them.
    QList<WindowDescription> helperWindows()
    {
        // Asks the list anew on each call, so the QTRY macros, which evaluate their expression
        // repeatedly, see windows as they appear.
        QList<WindowDescription> found;
        for (const WindowDescription& window : WindowList::Instance().Windows()) {
            if (window.ownerPid == m_helper.processId())
                found << window;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
    }

    void cleanupTestCase()
    {
        m_helper.terminate();
        // A helper that has not ended five seconds after being asked to is killed, so that it does
        // not outlive the test.
        if (!m_helper.waitForFinished(5000))
            m_helper.kill();
    }

    void theListKeepsWhatAUserMayShare_data()
    {
        QTest::addColumn<WindowDescription>("window");
        QTest::addColumn<bool>("kept");
        // The smallest size kept, at the smallest position: each side must exceed 100, and a
        // window may touch the screen's left and top edges.
        QTest::newRow("101 x 101") << Window(1, QRectF(0, 0, 101, 101)) << true;
        QTest::newRow("100 wide") << Window(2, QRectF(10, 10, 100, 500)) << false;
        // Bounds can be fractional. 100.9 is dropped though 101 is kept, so a part of a pixel over
        // 100 is not enough.
        QTest::newRow("100.9 wide") << Window(3, QRectF(10, 10, 100.9, 500)) << false;
        QTest::newRow("100 high") << Window(4, QRectF(10, 10, 500, 100)) << false;
        QTest::newRow("off the left edge") << Window(5, QRectF(-1, 10, 500, 500)) << false;
        QTest::newRow("off the top edge") << Window(6, QRectF(10, -5, 500, 500)) << false;
        // 42 is the pid the test passes to Shareable() as its own. Size and position are fine
        // here, so only the pid can drop this window.
        QTest::newRow("the own process's") << Window(7, QRectF(10, 10, 500, 500), 42) << false;
        WindowDescription closed = Window(8, QRectF(10, 10, 500, 500));
        closed.shareable = false;
        QTest::newRow("not shareable") << closed << false;
    }

    void theListKeepsWhatAUserMayShare()
    {
        QFETCH(WindowDescription, window);
        QFETCH(bool, kept);
        QCOMPARE(WindowList::Shareable({ window }, 42).size(), kept ? 1 : 0);
    }

    // Four thumbnails a row, each with its program's name, cut with an
    // ellipsis when too long.
    void theGridShowsFourWindowsARow()
    {
        FixedWindowList list;
        // One window more than a row holds: the fifth, number 105, opens the second row as item 4.
        for (int i = 1; i <= 5; ++i) {
            list.windows << Window(100 + i, QRectF(10, 10, 300, 200), 500,
                i == 1 ? QStringLiteral("一个名字很长很长很长很长很长很长很长很长的程序")
                       : QStringLiteral("程序 %1").arg(i));
            list.colours.insert(100 + i, QColor(10 * i, 100, 200));
        }
        WindowList::SetInstance(&list);
        ScreenShare picker;
        picker.RefreshWindowList();
        ScreenShareTable* table = picker.Table();
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 4);
        QCOMPARE(table->ItemAt(4)->WindowNumber(), 105);
        // Items count from zero along the rows, so item 1 is window 102, whose red is 10 * 2 = 20.
        // This shows that each picture belongs to its own window.
        QCOMPARE(CentreColour(table->ItemAt(1)->ImageLabel()), QColor(20, 100, 200));
        QVERIFY(table->ItemAt(0)->TitleLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(table->ItemAt(1)->TitleLabel()->text(), QStringLiteral("程序 2"));
        // The list is a local variable, so the pointer to it is withdrawn before it goes out of
        // scope. The later helper tests need the X server's list back.
        WindowList::SetInstance(nullptr);
    }

    // Nothing to share, or nothing picked: the picker says so, also when
    // "共享屏幕" is pressed, and stays open.
    void thePickerTellsWhatIsMissing_data()
    {
        QTest::addColumn<int>("windows");
        QTest::addColumn<QString>("hint");
        QTest::newRow("no window to share") << 0 << ScreenShare::kNothingListed;
        QTest::newRow("none picked") << 2 << ScreenShare::kPickAWindow;
    }

    void thePickerTellsWhatIsMissing()
    {
        QFETCH(int, windows);
        QFETCH(QString, hint);
        FixedWindowList list;
        for (int i = 1; i <= windows; ++i)
            list.windows << Window(200 + i, QRectF(10, 10, 300, 200));
        WindowList::SetInstance(&list);
        ScreenShare picker;
        picker.RefreshWindowList();
        // Nothing here calls show(): RefreshWindowList() is expected to bring the picker up, and
        // the checks below need it on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.EmptyNotice()->isVisible(), windows == 0);
        // The notice carries its text in both rows; only its visibility depends on whether windows
        // are listed.
        QCOMPARE(picker.EmptyNotice()->text(), ScreenShare::kNoWindows);
        QVERIFY(!picker.ShareHint()->isVisible());
        // No thumbnail was clicked, so even with two windows listed there is nothing picked to
        // share.
        QTest::mouseClick(picker.ShareButton(), Qt::LeftButton);
        QVERIFY(picker.isVisible());
        QVERIFY(picker.ShareHint()->isVisible());
        QCOMPARE(picker.ShareHint()->text(), hint);
        // A label narrower than its size hint would cut the text, and one lying over the button
        // would cover it.
        QVERIFY(picker.ShareHint()->width() >= picker.ShareHint()->sizeHint().width());
        QVERIFY(!picker.ShareHint()->geometry().intersects(picker.ShareButton()->geometry()));
        WindowList::SetInstance(nullptr);
    }

    // The picker opens over the classroom window, wherever that is, and
    // Escape closes it.
    void thePickerOpensOverTheClassroom()
    {
        FixedWindowList list;
        list.windows << Window(301, QRectF(10, 10, 300, 200));
        WindowList::SetInstance(&list);
        QWidget classroom;
        classroom.resize(1000, 640);
        // Deliberately off the screen's centre. The classroom's centre is near 750,440 and that of
        // the 1280 x 800 screen is 640,400, about 150 apart by manhattanLength(). A picker centred
        // on the screen would miss the limit of 40 below.
        classroom.move(250, 120);
        classroom.show();
        QVERIFY(QTest::qWaitForWindowExposed(&classroom));
        Nexus::SetMainWindow(&classroom);
        ScreenShare picker;
        picker.show();
        picker.RefreshWindowList();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The window manager may place the window after it is first exposed, so its position is
        // polled. The frame geometry takes in the title bar and borders.
        QTRY_VERIFY2_WITH_TIMEOUT(classroom.frameGeometry().contains(picker.frameGeometry()),
            qPrintable(QStringLiteral("picker at %1,%2").arg(picker.x()).arg(picker.y())), 10000);
        const QPoint offCentre
            = picker.frameGeometry().center() - classroom.frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 40,
            qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QTest::keyClick(&picker, Qt::Key_Escape);
        QVERIFY(!picker.isVisible());
        Nexus::SetMainWindow(nullptr);
        WindowList::SetInstance(nullptr);
    }

    void thePickerListsAnotherProgramsWindowsWithPictures()
    {
        m_helper.setProcessChannelMode(QProcess::ForwardedChannels);
        // A separate process is needed because the picker leaves out the windows of its own. The
        // argument asks for two windows.
        m_helper.start(QStringLiteral(NVCLASS_WINDOW_HELPER), { QStringLiteral("2") });
        QVERIFY(m_helper.waitForStarted(10000));
        // waitForStarted() only tells that the process runs; its windows reach the list later.
        QTRY_COMPARE_WITH_TIMEOUT(helperWindows().size(), 2, 30000);
        for (const WindowDescription& window : helperWindows()) {
            // The helper fixes its windows at 400 x 300, so the bounds must not include the window
            // manager's frame.
            QCOMPARE(window.bounds.size(), QSizeF(400, 300));
            QVERIFY(!window.ownerName.isEmpty());
        }

        ScreenShare picker;
        picker.RefreshWindowList();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // The picker is the test's own window: it is not among them.
        const QList<WindowDescription> listed = picker.Table()->Windows();
        QVERIFY(std::none_of(listed.begin(), listed.end(), [&](const WindowDescription& window) {
            return window.windowNumber == qint64(picker.winId());
        }));
        int pictures = 0;
        for (int i = 0; i < listed.size(); ++i) {
            // The display may hold other windows too. The helper's are picked out by pid, and an
            // index into Windows() is also the index for ItemAt().
            if (listed[i].ownerPid != m_helper.processId())
                continue;
            ScreenShareItem* item = picker.Table()->ItemAt(i);
            QCOMPARE(item->WindowNumber(), listed[i].windowNumber);
            QCOMPARE(item->TitleLabel()->text(), listed[i].ownerName);
            QCOMPARE(CentreColour(item->ImageLabel()), kHelperColour);
            ++pictures;
        }
        // Without this count the test would pass even if the loop had skipped every window.
        QCOMPARE(pictures, 2);
    }

    // A window of the helper lies under one of the test's own: its
    // thumbnail shows the helper's window, not what covers it.
    void aCoveredWindowsPictureIsItsOwn()
    {
        QTRY_COMPARE_WITH_TIMEOUT(helperWindows().size(), 2, 30000);
        const WindowDescription covered = helperWindows().constFirst();
        QWidget cover;
        cover.setStyleSheet(QStringLiteral("background: rgb(200, 30, 30);"));
        cover.setGeometry(covered.bounds.toRect());
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        const QPoint middle = covered.bounds.toRect().center();
        // Window 0 means the whole screen, so this reads what is really visible at the point,
        // whichever window it belongs to.
        const auto onScreen = [middle] {
            return QGuiApplication::primaryScreen()
                ->grabWindow(0, middle.x(), middle.y(), 1, 1)
                .toImage()
                .pixelColor(0, 0);
        };
        // Until the cover's red is on screen the helper's window is not covered, and a correct
        // thumbnail would prove nothing.
        QTRY_COMPARE_WITH_TIMEOUT(onScreen(), QColor(200, 30, 30), 10000);

        // Timings is one shared instance, so the change is undone by Reset() at the end.
        Timings::Instance().sharePictureRetakeMs = 1000;
        ScreenShare picker;
        picker.RefreshWindowList();
        const QList<WindowDescription> listed = picker.Table()->Windows();
        // The picker's order is not known here, so the covered window is found by number; its
        // offset in the list is the index of its item.
        const auto at = std::find_if(listed.begin(), listed.end(),
            [&](const WindowDescription& window) { return window.windowNumber == covered.windowNumber; });
        QVERIFY(at != listed.end());
        ScreenShareItem* item = picker.Table()->ItemAt(int(at - listed.begin()));
        QTRY_COMPARE_WITH_TIMEOUT(CentreColour(item->ImageLabel()), kHelperColour, 20000);
        Timings::Instance().Reset();
    }
};

// The display size matters to the tests: it holds the classroom window, which reaches to 1250 x
// 760, and the helper's second window, which ends at 40 + 440 + 400 = 880.
int main(int argc, char** argv)
{
    return nvclass::test::ExecOnPrivateDisplay<TestWindowPicker>(
        QSize(1280, 800), nvclass::test::WindowManager::Openbox, argc, argv);
}

#include "tst_windowpicker.moc"
