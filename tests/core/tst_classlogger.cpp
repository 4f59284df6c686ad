#include "TestEnv.h"

#include "core/ClassLogger.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

using Utils::ClassLogger;

class TestClassLogger : public QObject
{
    Q_OBJECT

    QTemporaryDir m_workDir;

    QString fileText()
    {
        QFile file(ClassLogger::LogFileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        // The logger writes next to the working folder.
        QVERIFY(QDir::setCurrent(m_workDir.path()));
    }

    void init()
    {
        QString drained;
        ClassLogger::TakeBuffer(drained);
        QFile::remove(ClassLogger::LogFileName());
    }

    void takeBufferHandsOverEverythingOnce()
    {
        ClassLogger::MessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("first"));
        ClassLogger::LogInfo(QStringLiteral("second 第二"));
        QString taken;
        ClassLogger::TakeBuffer(taken);
        const QStringList lines = taken.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}: "));
        QVERIFY(stamp.match(lines[0]).hasMatch());
        QVERIFY(lines[0].endsWith(QStringLiteral(": first")));
        QVERIFY(lines[1].endsWith(QStringLiteral(": second 第二")));
        QString again;
        ClassLogger::TakeBuffer(again);
        QVERIFY(again.isEmpty());
    }

    void everyFileEntryIsFollowedByAnEmptyLine()
    {
        ClassLogger::MessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("one"));
        ClassLogger::MessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("two"));
        const QStringList lines = fileText().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].endsWith(QStringLiteral(": one")));
        QVERIFY(lines[1].isEmpty());
        QVERIFY(lines[2].endsWith(QStringLiteral(": two")));
    }

    void noiseIsDropped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("logged");
        QTest::newRow("png profile warning")
            << "libpng warning: iCCP: known incorrect sRGB profile" << false;
        QTest::newRow("missing TLS library")
            << "QSslSocket: cannot call unresolved function SSL_x" << false;
        QTest::newRow("noise text inside a message")
            << "image says libpng warning: iCCP: x" << true;
        QTest::newRow("other letter case") << "LIBPNG warning: iCCP: x" << true;
    }

    void noiseIsDropped()
    {
        QFETCH(QString, message);
        QFETCH(bool, logged);
        ClassLogger::MessageHandler(QtWarningMsg, QMessageLogContext(), message);
        QString taken;
        ClassLogger::TakeBuffer(taken);
        QCOMPARE(taken.contains(message), logged);
        QCOMPARE(fileText().contains(message), logged);
    }

    void bufferAnnouncesNewText()
    {
        QSignalSpy spy(ClassLogger::Instance(), &ClassLogger::readyRead);
        ClassLogger::LogInfo(QStringLiteral("announce"));
        QVERIFY(spy.wait(5000));
    }
};

NVCLASS_TEST_MAIN_CORE(TestClassLogger)
#include "tst_classlogger.moc"
