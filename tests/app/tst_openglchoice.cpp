// The client leaves OpenGL out of its own windows, yet a program it opens
// gets the user's own choice, or none when the user made none.

#include "TestEnv.h"
#include "app/OpenGlChoice.h"

#include <QProcess>

class TestOpenGlChoice : public QObject
{
    Q_OBJECT

    // The variable as a program the client opens sees it; "-" when unset.
    static QString seenByAnOpenedProgram()
    {
        QProcess child;
        child.start(QStringLiteral("sh"),
            { QStringLiteral("-c"), QStringLiteral("printf %s \"${QT_XCB_GL_INTEGRATION--}\"") });
        if (!child.waitForFinished(10000))
            return QStringLiteral("(no answer)");
        return QString::fromUtf8(child.readAllStandardOutput());
    }

private slots:
    void theUsersChoiceReachesOpenedPrograms_data()
    {
        QTest::addColumn<QByteArray>("users"); // null: not set
        QTest::addColumn<QString>("forTheWindows");
        QTest::addColumn<QString>("forPrograms");
        QTest::newRow("not set") << QByteArray() << "none" << "-";
        QTest::newRow("glx") << QByteArray("glx") << "glx" << "glx";
        QTest::newRow("set empty") << QByteArray("") << "" << "";
    }

    void theUsersChoiceReachesOpenedPrograms()
    {
        QFETCH(QByteArray, users);
        QFETCH(QString, forTheWindows);
        QFETCH(QString, forPrograms);
        if (users.isNull())
            qunsetenv("QT_XCB_GL_INTEGRATION");
        else
            qputenv("QT_XCB_GL_INTEGRATION", users);
        OpenGlChoice choice;
        choice.LeaveOutUnlessChosen();
        QCOMPARE(seenByAnOpenedProgram(), forTheWindows);
        choice.HandBack();
        QCOMPARE(seenByAnOpenedProgram(), forPrograms);
        qunsetenv("QT_XCB_GL_INTEGRATION");
    }
};

NVCLASS_TEST_MAIN_CORE(TestOpenGlChoice)
#include "tst_openglchoice.moc"
