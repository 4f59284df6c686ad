// The chat pane's intake: what does not fit in a turn of the event loop
// waits, in order, and the next turn shows as much as fits, not one alone;
// an emptied chat drops what waits.

#include "TestEnv.h"
#include "ui/chatArea/ChatIntake.h"

#include <QElapsedTimer>

class TestChatIntake : public QObject
{
    Q_OBJECT

    // A message whose showing uses up the whole turn, as a huge one does.
    static std::function<void()> slow(QList<int>& shown)
    {
        return [&shown] {
            QElapsedTimer spent;
            spent.start();
            while (spent.elapsed() <= ChatIntake::kTurnBudgetMs) { }
            shown << 0;
        };
    }

private slots:
    void theNextTurnShowsAllThatFits()
    {
        ChatIntake intake;
        QList<int> shown;
        intake.deliver(slow(shown));
        QList<int> expected { 0 };
        for (int i = 1; i <= 100; ++i) {
            intake.deliver([&shown, i] { shown << i; });
            expected << i;
        }
        // The slow one used up the turn (on a starved machine the turn may
        // even be gone before it): the rest waits.
        QVERIFY2(shown.size() <= 1, qPrintable(QString::number(shown.size())));
        int turns = 0;
        while (!intake.isEmpty() && turns < 50) {
            QCoreApplication::processEvents();
            ++turns;
        }
        QCOMPARE(shown, expected);
        // A hundred small messages fit in a turn or two, however loaded.
        QVERIFY2(turns <= 10, qPrintable(QString::number(turns)));
    }

    void anEmptiedChatDropsWhatWaits()
    {
        ChatIntake intake;
        QList<int> shown;
        intake.deliver(slow(shown));
        for (int i = 1; i <= 5; ++i)
            intake.deliver([&shown, i] { shown << i; });
        intake.clear();
        QVERIFY(intake.isEmpty());
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(shown, QList<int> { 0 });
        intake.deliver([&shown] { shown << 6; });
        QTRY_COMPARE(shown, QList<int>({ 0, 6 }));
    }
};

NVCLASS_TEST_MAIN_CORE(TestChatIntake)
#include "tst_chatintake.moc"
