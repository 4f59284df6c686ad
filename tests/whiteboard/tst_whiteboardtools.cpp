#include "LogCapture.h"
#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/ClassroomTypes.h"
#include "core/Resources.h"
#include "data/DataManager.h"
#include "platform/UserDefaults.h"
#include "whiteboard/tools/ColorBoxItemWidget.h"
#include "whiteboard/tools/ColorBoxWidget.h"
#include "whiteboard/tools/PickerGrid.h"
#include "whiteboard/tools/TextSelectItem.h"
#include "whiteboard/tools/TextSelectWidget.h"
#include "window/MainWindow.h"

#include <QSignalSpy>
#include <QTest>

namespace {

void Send(QObject* target, QEvent::Type type)
{
    QEvent event(type);
    QApplication::sendEvent(target, &event);
}

void PressWith(QWidget* widget, Qt::MouseButton button)
{
    QTest::mousePress(widget, button, Qt::NoModifier, QPoint(20, 20));
}

} // namespace

// The palette, the colour picker and the text-size picker in the board area
// of a classroom window: the palette follows the own whiteboard right and
// the surface's tool, hovering opens the pickers, and a pick reaches the
// surface, its text box and the palette's icons.
class TestWhiteboardTools : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<nvclass::test::LogCapture> m_log;

    static DataManager* data() { return Nexus::GetDataManager(); }
    MiddleArea& middle() { return m_window->Middle(); }
    PaletteWidget& palette() { return middle().Palette(); }
    WhiteBoardWidget& surface() { return middle().WhiteBoard(); }

    void announce(int permission)
    {
        data()->m_dwUserRole = RoleTeacher;
        data()->SetPermission(permission);
        emit middle().UserRoleGet(RoleTeacher);
    }

    QList<QPushButton*> toolButtons()
    {
        PaletteWidget& p = palette();
        return { &p.buttonMagicWand, &p.buttonPencil, &p.buttonCharacter, &p.buttonLine,
            &p.buttonRect, &p.buttonEraser, &p.buttonUndo, &p.buttonRedo, &p.buttonColorPanel };
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/tools.ini"));
    }

    void init()
    {
        m_log = std::make_unique<nvclass::test::LogCapture>();
        Nexus::ReleaseInstance();
        Nexus::Instance()->Starting();
        m_window = std::make_unique<MainWindow>();
        m_window->RegisterNexusObjects();
        m_window->resize(1366, 768);
        m_window->show();
        announce(PermissionWhiteboard);
    }

    void cleanup()
    {
        m_window.reset();
        QVERIFY(!m_log->contains(QStringLiteral("relay fault")));
        m_log.reset();
    }

    // Granted: a 360 x 40 strip centred at the bottom of the board with the
    // nine tools; revoked: nothing of it is visible. The room's right
    // changes reach it through the registry.
    void thePaletteFollowsTheWhiteboardRight()
    {
        QWidget* board = middle().findChild<QWidget*>(QStringLiteral("COURSE_BG_SHOW_AREA"));
        QCOMPARE(palette().parentWidget(), board);
        QCOMPARE(palette().size(), QSize(360, 40));
        QCOMPARE(palette().pos(), QPoint((board->width() - 360) / 2, board->height() - 40 - 10));
        QList<int> xs;
        for (QPushButton* button : toolButtons()) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->size(), QSize(24, 24));
            QCOMPARE(button->y(), 8);
            xs << button->x();
        }
        QCOMPARE(xs, (QList<int> { 10, 46, 90, 130, 170, 210, 250, 290, 330 }));
        QVERIFY(!palette().buttonZoomIn.visibleRegion().intersects(palette().rect()));
        QVERIFY(!palette().buttonClear.isVisible());

        data()->SetPermission(0);
        emit data()->ShowPalette();
        QTRY_COMPARE(palette().size(), QSize(0, 40));
        for (QPushButton* button : toolButtons())
            QVERIFY(!button->isVisible());

        data()->SetPermission(PermissionWhiteboard);
        emit data()->ShowPalette();
        QTRY_COMPARE(palette().size(), QSize(360, 40));
        for (QPushButton* button : toolButtons())
            QVERIFY(button->isVisible());
    }

    // The surface's tool moves the highlight; the eraser comes back with its
    // plain icon; the zoom tools switch the surface's mouse tracking off and
    // back on.
    void theHighlightFollowsTheTool()
    {
        QTest::mouseClick(&palette().buttonPencil, Qt::LeftButton);
        QCOMPARE(surface().ShapeType(), int(ShapePen));
        QCOMPARE(palette().ShapeType(), int(ShapePen));
        QVERIFY(palette().buttonPencil.styleSheet().contains(
            QStringLiteral("pencil_hover.png);background:rgba(137,137,137,0%)")));

        QTest::mouseClick(&palette().buttonEraser, Qt::LeftButton);
        QVERIFY(palette().buttonPencil.styleSheet().contains(
            QStringLiteral("pencil.png);background:rgba(212,212,212,0%)")));
        QTest::mouseClick(&palette().buttonLine, Qt::LeftButton);
        QCOMPARE(palette().ShapeType(), int(ShapeLine));
        QVERIFY(palette().buttonEraser.styleSheet().contains(QStringLiteral("/eraser.png)")));
        QVERIFY(!palette().buttonEraser.styleSheet().contains(QStringLiteral("eraser_normal")));

        surface().setAttribute(Qt::WA_MouseTracking, true);
        palette().OnShapeBarChanged(ToolZoomIn);
        QVERIFY(!surface().testAttribute(Qt::WA_MouseTracking));
        QVERIFY(palette().buttonZoomIn.styleSheet().contains(
            QStringLiteral("zoom_in.png);background:rgba(137,137,137,0%)")));
        palette().OnShapeBarChanged(ToolZoomIn); // unchanged: nothing happens
        QVERIFY(!surface().testAttribute(Qt::WA_MouseTracking));
        palette().OnShapeBarChanged(ShapeRectangle);
        QVERIFY(surface().testAttribute(Qt::WA_MouseTracking));

        palette().OnShapeBarChanged(42); // no button of its own
        QCOMPARE(palette().ShapeType(), 42);
        QVERIFY(palette().buttonRect.styleSheet().contains(QStringLiteral("rect.png)")));
    }

    // Any mouse button picks; the surface's pen, the text box and the
    // palette's colour icon follow, and the popup closes.
    void aColourPickReachesTheSurface_data()
    {
        QTest::addColumn<int>("swatch");
        QTest::addColumn<int>("button");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("blue, left button")
            << 3 << int(Qt::LeftButton) << QColor(7, 166, 237) << "#07A6ED"
            << "color4.png";
        QTest::newRow("black, right button")
            << 0 << int(Qt::RightButton) << QColor(0, 0, 0) << "#000000"
            << "color1.png";
        QTest::newRow("the first red again, middle button")
            << 2 << int(Qt::MiddleButton) << QColor(236, 38, 41) << "#EC2629"
            << "color3.png";
    }

    void aColourPickReachesTheSurface()
    {
        QFETCH(int, swatch);
        QFETCH(int, button);
        QFETCH(QColor, color);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        ColorBoxWindow& popup = middle().ColorBox();
        Send(&palette().buttonColorPanel, QEvent::Enter);
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.size(), QSize(242, 40));
        QCOMPARE(popup.parentWidget(), m_window.get());
        const QPoint button0 = palette().buttonColorPanel.mapTo(m_window.get(), QPoint());
        QCOMPARE(popup.pos(), QPoint(button0.x() - 121, button0.y() - 43));
        auto* cell = qobject_cast<ColorBoxItemWidget*>(popup.Colors()->cellWidget(0, swatch));
        QVERIFY(cell);
        QCOMPARE(cell->Face().geometry(), QRect(10, 10, 20, 20));
        QVERIFY(popup.Colors()->item(0, swatch)->toolTip().isEmpty());

        PressWith(cell, Qt::MouseButton(button));
        QCOMPARE(surface().PenColor(), color);
        QCOMPARE(surface().ColorName(), name);
        QCOMPARE(surface().GetTextEdit().FontColor(), name);
        QVERIFY(palette().buttonColorPanel.styleSheet().contains(icon));
        QVERIFY(popup.isHidden());

        palette().OnColorChanged(QColor(1, 2, 3)); // none of the six: the icon stays
        QVERIFY(palette().buttonColorPanel.styleSheet().contains(icon));
    }

    // Any cell picks: the text tool, the box's size, the palette's text
    // button highlighted; the picked cell keeps its marker.
    void aTextSizePickSelectsTheTextTool()
    {
        TextSelectWindow& popup = middle().TextSelectBox();
        QTest::mouseClick(&palette().buttonRect, Qt::LeftButton);
        Send(&palette().buttonCharacter, QEvent::Enter);
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.size(), QSize(122, 40));
        const QPoint button0 = palette().buttonCharacter.mapTo(m_window.get(), QPoint());
        QCOMPARE(popup.pos(), QPoint(button0.x() - (122 - 24) / 2, button0.y() - 43));
        TextSelectWidget* sizes = popup.Sizes();
        QCOMPARE(sizes->Cell(1)->SizeDesc(), QStringLiteral("中"));
        QVERIFY(sizes->Cell(1)->MarkerShown());
        QVERIFY(!sizes->Cell(2)->MarkerShown());
        QVERIFY(sizes->Cell(2)->Face().styleSheet().contains(QStringLiteral("font: 22px")));

        PressWith(sizes->Cell(2), Qt::RightButton);
        QCOMPARE(surface().ShapeType(), int(ShapeText));
        QCOMPARE(surface().GetTextEdit().FontSize(), 22);
        QCOMPARE(palette().ShapeType(), int(ShapeText));
        QVERIFY(palette().buttonCharacter.styleSheet().contains(QStringLiteral("text_hover.png)")));
        QVERIFY(popup.isHidden());
        QVERIFY(sizes->Cell(2)->MarkerShown());
        QVERIFY(!sizes->Cell(1)->MarkerShown());

        PressWith(sizes->Cell(2), Qt::LeftButton); // the selected one again
        QVERIFY(sizes->Cell(2)->IsSelected());
        QVERIFY(sizes->Cell(2)->MarkerShown());
        Send(sizes->Cell(0), QEvent::Enter);
        QVERIFY(sizes->Cell(0)->MarkerShown());
        Send(sizes->Cell(0), QEvent::Leave);
        QVERIFY(!sizes->Cell(0)->MarkerShown());
    }

    // Each picker's cells show whole, at the cell size, inside its popup.
    void everyPickerCellShowsWhole_data()
    {
        QTest::addColumn<bool>("colours");
        QTest::addColumn<int>("cells");
        QTest::newRow("colours") << true << 6;
        QTest::newRow("text sizes") << false << 3;
    }

    void everyPickerCellShowsWhole()
    {
        QFETCH(bool, colours);
        QFETCH(int, cells);
        PickerWindow& popup
            = colours ? static_cast<PickerWindow&>(middle().ColorBox()) : middle().TextSelectBox();
        Send(colours ? &palette().buttonColorPanel : &palette().buttonCharacter, QEvent::Enter);
        QVERIFY(popup.isVisible());
        PickerGrid* grid = popup.Grid();
        QCOMPARE(grid->columnCount(), cells);
        for (int i = 0; i < cells; ++i) {
            const QRect cell = grid->visualRect(grid->model()->index(0, i));
            QCOMPARE(grid->columnWidth(i), 40);
            // The grid is one cell high with its frame: only the frame
            // covers the cells' bottom edge.
            QVERIFY2(cell.left() >= 0 && cell.right() < grid->viewport()->width(),
                qPrintable(QString::number(i)));
            const QPoint left = grid->viewport()->mapTo(&popup, cell.topLeft());
            QVERIFY(left.x() >= 0 && left.x() + cell.width() <= popup.width());
        }
    }

    // The pointer has a second to travel from the button into the popup;
    // a popup left alone closes a second later.
    void aPopupStaysWhileThePointerTravelsAndClosesAfterIt()
    {
        ColorBoxWindow& popup = middle().ColorBox();
        Send(&palette().buttonColorPanel, QEvent::Enter);
        QVERIFY(popup.isVisible());
        Send(&palette().buttonColorPanel, QEvent::Leave);
        Send(&popup, QEvent::Enter);
        QSignalSpy hides(&palette(), &PaletteWidget::HideColorBox);
        QVERIFY(!hides.wait(1300)); // longer than the hide delay: the popup stays
        QVERIFY(popup.isVisible());
        Send(&popup, QEvent::Leave);
        QTRY_VERIFY_WITH_TIMEOUT(popup.isHidden(), 3000);
        Send(&palette().buttonColorPanel, QEvent::Enter);
        QVERIFY(popup.isVisible());
    }
};

NVCLASS_TEST_MAIN(TestWhiteboardTools)
#include "tst_whiteboardtools.moc"
