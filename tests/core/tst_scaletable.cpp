/*
 * Checks how a scale setting, given as text, selects a row that supplies a label and a factor for
 * AppNativeProperty. The text is compared as it stands and not as a number, so "1" and " 1.5"
 * select nothing.
 */
#include "TestEnv.h"

#include "core/AppNativeProperty.h"
#include "core/ScaleTable.h"

class TestScaleTable : public QObject
{
    Q_OBJECT

private slots:
    void selectsRow_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("factor");
        QTest::newRow("1.0") << "1.0" << true << "x1" << 1.0;
        QTest::newRow("1.25") << "1.25" << true << "x1.25" << 1.25;
        QTest::newRow("1.5, the value the client ships with") << "1.5" << true << "x1.5" << 1.5;
        // The one row whose text and factor differ: "1.70" leads to 1.75, while the text "1.75"
        // itself matches nothing.
        QTest::newRow("1.70 selects the 1.75 icon set") << "1.70" << true << "x1.75" << 1.75;
        QTest::newRow("1.75 matches no row") << "1.75" << false << "" << 0.0;
        QTest::newRow("1 is not 1.0") << "1" << false << "" << 0.0;
        QTest::newRow("padded text") << " 1.5" << false << "" << 0.0;
        QTest::newRow("empty") << "" << false << "" << 0.0;
    }

    void selectsRow()
    {
        QFETCH(QString, value);
        QFETCH(bool, matched);
        QFETCH(QString, label);
        QFETCH(double, factor);
        AppNativeProperty property;
        // A known start value, so that a text without a match can be seen to leave 0.0 and an
        // empty label.
        property.m_dScaleFactor = 0.0;
        QCOMPARE(ApplyScaleValue(value, property), matched);
        QCOMPARE(property.m_strScaleLabel.get(), label);
        QCOMPARE(property.m_dScaleFactor.load(), factor);
    }

    void logsTheChosenRow()
    {
        AppNativeProperty property;
        QTest::ignoreMessage(QtDebugMsg, "current scale value 1.5");
        ApplyScaleValue(QStringLiteral("1.5"), property);
        // The log gives the factor of the chosen row, 1.75, and not the text that was passed in.
        QTest::ignoreMessage(QtDebugMsg, "current scale value 1.75");
        ApplyScaleValue(QStringLiteral("1.70"), property);
    }
};

NVCLASS_TEST_MAIN_CORE(TestScaleTable)
#include "tst_scaletable.moc"
