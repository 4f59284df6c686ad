#include "TestEnv.h"

#include "ClassroomService.h"
#include "LoopbackProxy.h"
#include "core/Resources.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QtEndian>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <functional>

namespace {

// How long a client may take to show its window: it is watched for the
// window itself, so this only bounds a client that never shows it, and a
// sanitized client beside three other tests on two cores takes tens of
// seconds.
constexpr int kShownMs = 90000;

// PNG's per-row filters that the decoder undoes from the row above and the
// pixel to the left together, a byte at a time (Average and Paeth).
constexpr int kFirstCostlyFilter = 3;

struct PngRows
{
    QString error; // empty once read
    QList<int> filters; // one per row, top down
};

// The filter byte of every row of an 8-bit, non-interlaced PNG.
PngRows ReadPngRows(const QByteArray& png)
{
    PngRows rows;
    const auto at32 = [&png](int at) { return qFromBigEndian<quint32>(png.constData() + at); };
    quint32 width = 0;
    quint32 height = 0;
    int bytesPerPixel = 0;
    QByteArray stream;
    for (int at = 8; at + 12 <= png.size();) {
        const int length = int(at32(at));
        const QByteArray type = png.mid(at + 4, 4);
        if (length < 0 || at + 12 + length > png.size()) {
            rows.error = QStringLiteral("truncated chunk");
            return rows;
        }
        if (type == "IHDR") {
            width = at32(at + 8);
            height = at32(at + 12);
            const int colourType = png[at + 17];
            bytesPerPixel = colourType == 6 ? 4 : colourType == 2 ? 3 : colourType == 4 ? 2 : 1;
            if (png[at + 16] != 8 || png[at + 20] != 0) {
                rows.error = QStringLiteral("not 8-bit or interlaced");
                return rows;
            }
        } else if (type == "IDAT") {
            stream += png.mid(at + 8, length);
        }
        at += 12 + length;
    }
    const quint32 rowBytes = 1 + width * quint32(bytesPerPixel);
    QByteArray sized(4, 0);
    qToBigEndian<quint32>(rowBytes * height, sized.data());
    const QByteArray raw = qUncompress(sized + stream);
    if (height == 0 || quint32(raw.size()) != rowBytes * height) {
        rows.error = QStringLiteral("no image data");
        return rows;
    }
    for (quint32 row = 0; row < height; ++row)
        rows.filters << raw[int(row * rowBytes)];
    return rows;
}

} // namespace

// Starts the real client process, waits for its login window and asks it
// to quit the way a desktop session does (SIGTERM).
class TestStartup : public QObject
{
    Q_OBJECT

    struct Run
    {
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        QString output;
    };

    // A home of its own per run, so the settings and documents start empty.
    // Without a service URL the configuration host does not answer.
    Run startAndQuit(const QString& platform, const QString& home,
        const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"),
        const QString& shownMarker = QStringLiteral("login window painted"),
        int markerCount = 1, const QString& awaitedFile = QString(),
        const std::function<void(qint64 pid)>& atShown = {})
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        env.insert(QStringLiteral("NVCLASS_CLASSROOM_URL"), serviceUrl);
        env.insert(QStringLiteral("NVCLASS_IP_LOOKUP_URL"), serviceUrl);
        for (const QString& name : m_extraEnvironment.keys())
            env.insert(name, m_extraEnvironment.value(name));
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral(NVCLASS_CLIENT_BINARY), QStringList());
        Run run;
        if (!client.waitForStarted(10000))
            return run;
        QString output;
        const auto shown = [&] {
            output += QString::fromUtf8(client.readAll());
            return output.count(shownMarker) >= markerCount
                && (awaitedFile.isEmpty() || QFile::exists(awaitedFile));
        };
        QElapsedTimer waited;
        waited.start();
        while (!shown() && waited.elapsed() < kShownMs)
            client.waitForReadyRead(1000);
        if (!shown()) {
            client.kill();
            client.waitForFinished();
            run.output = output;
            return run;
        }
        if (atShown)
            atShown(client.processId());
        ::kill(client.processId(), SIGTERM);
        client.waitForFinished(30000);
        run.exitCode = client.exitCode();
        run.exitStatus = client.exitStatus();
        run.output = output + QString::fromUtf8(client.readAll());
        return run;
    }

    // Starts the client until its login window shows and reads the
    // libraries it has mapped by then.
    Run startAndReadMaps(const QString& platform, const QString& home, QString* maps)
    {
        return startAndQuit(platform, home, QStringLiteral("http://127.0.0.1:9"),
            QStringLiteral("into NewLoginWidget::ShowLoginWindow"), 2, QString(),
            [maps](qint64 pid) {
                QFile file(QStringLiteral("/proc/%1/maps").arg(pid));
                if (file.open(QIODevice::ReadOnly))
                    *maps = QString::fromLatin1(file.readAll());
            });
    }

    static void writeSetting(const QString& home, const QString& key, const QString& value)
    {
        QSettings store(
            home + QStringLiteral("/.config/NvClass/NvClass.ini"), QSettings::IniFormat);
        store.setValue(key, value);
    }

    static void writeLogFlag(const QString& home, const QString& value)
    {
        writeSetting(home, QStringLiteral("LOG_DEBUG_FLAG_KEY"), value);
    }

    static QString readLog(const QString& home)
    {
        QFile log(home + QStringLiteral("/Documents/NvClass/NvClassDebug.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    QProcessEnvironment m_extraEnvironment;

private slots:
    void startsShowsLoginAndQuitsCleanly_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << "offscreen";
        QTest::newRow("xcb") << "xcb";
    }

    void startsShowsLoginAndQuitsCleanly()
    {
        QFETCH(QString, platform);
        if (platform == QLatin1String("xcb") && qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X server (run the suite through scripts/test.sh)");
        QTemporaryDir home;
        const Run run = startAndQuit(platform, home.path());
        QVERIFY2(run.exitStatus == QProcess::NormalExit, qPrintable(run.output));
        QCOMPARE(run.exitCode, 0);
        const QStringList expectedInOrder = {
            "into Nexus::Starting up",
            "current scale value 1.5",
            "no need update .",
            "into NewLoginWidget::ShowLoginWindow",
            "login window painted",
            "into Nexus::quit",
            "into MainWindow::~MainWindow",
            "thread stopped: \"Profile Manager\"",
            "thread stopped: \"Download Manager\"",
            "thread stopped: \"Daemon Manager\"",
            "exit MainWindow::~MainWindow",
        };
        int from = 0;
        for (const QString& line : expectedInOrder) {
            const int at = run.output.indexOf(line, from);
            QVERIFY2(at >= 0,
                qPrintable(QStringLiteral("missing or out of order: ") + line + "\n" + run.output));
            from = at + line.size();
        }
        // The start-up prepares the login window once before the version
        // check and hides it unpainted: only the showing after it is seen.
        QCOMPARE(run.output.count(QStringLiteral("login window painted")), 1);
        QVERIFY(run.output.lastIndexOf(QStringLiteral("into NewLoginWidget::ShowLoginWindow"))
            < run.output.indexOf(QStringLiteral("login window painted")));
    }

    // The client draws without OpenGL: on X its login window comes without
    // Qt's OpenGL set-up and the driver that brings, unless the environment
    // chooses one.
    void theLoginWindowComesWithoutOpenGl_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("setUp");
        QTest::newRow("left to the client") << QString() << false;
        QTest::newRow("chosen in the environment") << QStringLiteral("xcb_glx") << true;
    }

    void theLoginWindowComesWithoutOpenGl()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, setUp);
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("no X server (run the suite through scripts/test.sh)");
        const QByteArray before = qgetenv("QT_XCB_GL_INTEGRATION");
        qunsetenv("QT_XCB_GL_INTEGRATION");
        if (!chosen.isEmpty()) {
            m_extraEnvironment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), chosen);
            // The GL driver loaded then loses a block of its own on some
            // processors, from a driver unloaded before the leak check: this
            // row looks at what is loaded, and leaves leaks to the others.
            m_extraEnvironment.insert(QStringLiteral("ASAN_OPTIONS"),
                qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
        }
        QTemporaryDir home;
        QString maps;
        const Run run = startAndReadMaps(QStringLiteral("xcb"), home.path(), &maps);
        m_extraEnvironment.clear();
        if (!before.isNull())
            qputenv("QT_XCB_GL_INTEGRATION", before);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!maps.isEmpty(), qPrintable(run.output));
        QCOMPARE(maps.contains(QLatin1String("libqxcb-glx-integration")), setUp);
    }

    // The login window's pictures are decoded before it shows: none of their
    // rows may need the slow filters undone (the background alone took a
    // quarter of the client's start-up instructions that way).
    void theLoginPicturesDecodeWithoutCostlyFilters()
    {
        RegisterResources();
        QDirIterator pictures(QStringLiteral(":/resource/login"), { QStringLiteral("*.png") },
            QDir::Files, QDirIterator::Subdirectories);
        int checked = 0;
        while (pictures.hasNext()) {
            const QString path = pictures.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const PngRows rows = ReadPngRows(file.readAll());
            QVERIFY2(rows.error.isEmpty(), qPrintable(path + QStringLiteral(": ") + rows.error));
            QCOMPARE(rows.filters.size(), QImage(path).height());
            for (int row = 0; row < rows.filters.size(); ++row) {
                QVERIFY2(rows.filters[row] < kFirstCostlyFilter,
                    qPrintable(QStringLiteral("%1 row %2: filter %3")
                                   .arg(path)
                                   .arg(row)
                                   .arg(rows.filters[row])));
            }
            ++checked;
        }
        QVERIFY2(checked > 0, "no login pictures found");
    }

    // The networked media engine, and GStreamer with it, is opened when a
    // lesson names a media server: the login window comes without them.
    void theLoginWindowComesWithoutTheMediaEngine()
    {
        QTemporaryDir home;
        QString maps;
        const Run run = startAndReadMaps(QStringLiteral("offscreen"), home.path(), &maps);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!maps.isEmpty(), qPrintable(run.output));
        QVERIFY2(!maps.contains(QLatin1String("/libgst")), qPrintable(maps));
        QVERIFY2(!maps.contains(QLatin1String("mediaengine")), qPrintable(maps));
    }

    void withTheServiceItFetchesTheConfigurationFirst_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("updater");
        QTest::newRow("no newer version: login window") << "2.0.3" << false;
        QTest::newRow("newer version: updater window") << "2.0.4" << true;
    }

    void withTheServiceItFetchesTheConfigurationFirst()
    {
        QFETCH(QString, published);
        QFETCH(bool, updater);
        nvclass::service::ServiceSettings settings;
        settings.updateVersion = published;
        nvclass::service::ClassroomService service(settings);
        QVERIFY(service.start());
        QTemporaryDir home;
        const QString marker = updater ? QStringLiteral("into downLoadExeFile::ShowUpdateInfo")
                                       : QStringLiteral("no need update .");
        // The configuration's download is queued before the window shows
        // and may end after it: the client is stopped once it has been kept.
        const QString backup
            = home.path() + QStringLiteral("/Documents/NvClass/narvi-servers.properties.backup");
        const Run run = startAndQuit(
            QStringLiteral("offscreen"), home.path(), service.urls().httpBase(), marker, 1, backup);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY(QFile::exists(backup));
        QCOMPARE(run.output.count(QStringLiteral("into NewLoginWidget::ShowLoginWindow")),
            updater ? 1 : 2);
        QCOMPARE(
            run.output.contains(QStringLiteral("into downLoadExeFile::ShowUpdateInfo")), updater);
    }

    void logFileOnlyWhenTheFlagIsOne_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("logged");
        QTest::newRow("1: file logging") << "1" << true;
        QTest::newRow("2: console only") << "2" << false;
        QTest::newRow("unset: console only") << "" << false;
    }

    void logFileOnlyWhenTheFlagIsOne()
    {
        QFETCH(QString, flag);
        QFETCH(bool, logged);
        QTemporaryDir home;
        // The folder exists from an earlier run's configuration download.
        QDir().mkpath(home.path() + QStringLiteral("/Documents/NvClass"));
        if (!flag.isEmpty())
            writeLogFlag(home.path(), flag);
        const Run run = startAndQuit(QStringLiteral("offscreen"), home.path());
        QCOMPARE(run.exitCode, 0);
        QFile log(home.path() + QStringLiteral("/Documents/NvClass/NvClassDebug.log"));
        QCOMPARE(log.exists(), logged);
        if (!logged)
            return;
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The first line of the run in the file, then the rest of the start.
        QVERIFY2(text.startsWith(QStringLiteral("INFO: ")), qPrintable(text));
        QVERIFY(text.section(QLatin1Char('\n'), 0, 0)
                    .contains(QStringLiteral("NarviClass Startup, and set log file:")));
        QVERIFY(text.contains(QStringLiteral("  no need update .\n")));
        // Qt's own dialogs and menus speak the interface's language.
        QVERIFY2(text.contains(QStringLiteral("\"qt_zh_CN\" loaded from")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("thread stopped: \"Daemon Manager\"")));
    }

    // The session ends while start-up still waits on a service that takes
    // the connection and never answers: the client quits there and then.
    void aQuitWhileStartUpWaitsEndsTheClient()
    {
        QTcpServer silent; // the system accepts the connections; nobody reads them
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QTemporaryDir home;
        const Run run = startAndQuit(QStringLiteral("offscreen"), home.path(),
            QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()),
            QStringLiteral("narvi-mac.properties"), 1);
        QVERIFY2(run.output.contains(QStringLiteral("exit MainWindow::~MainWindow")),
            qPrintable(run.output));
        QVERIFY(run.exitStatus == QProcess::NormalExit);
        QCOMPARE(run.exitCode, 0);
    }

    // A service with its own CA: the log file tells that the CA is trusted.
    void theExtraCaIsLoggedInTheLogFile()
    {
        QTemporaryDir home;
        QDir().mkpath(home.path() + QStringLiteral("/Documents/NvClass"));
        writeLogFlag(home.path(), QStringLiteral("1"));
        const QString ca = nvclass::test::TestsDir() + QStringLiteral("/service/data/test-ca.pem");
        m_extraEnvironment.insert(QStringLiteral("NVCLASS_EXTRA_CA_FILE"), ca);
        const Run run = startAndQuit(QStringLiteral("offscreen"), home.path());
        m_extraEnvironment.clear();
        QCOMPARE(run.exitCode, 0);
        const QString log = readLog(home.path());
        QVERIFY2(log.contains(QStringLiteral("AddTrustedCaFile, trusting 1 certificate(s) from")),
            qPrintable(log));
        QVERIFY(log.contains(ca));
    }

    // On a network that lets traffic out only through a proxy: the saved
    // proxy carries the configuration, the update description and the IP
    // look-up from the first request on. The service has a name only the
    // proxy resolves, so a request that goes direct fails.
    void aSavedProxyCarriesTheFirstRequests()
    {
        nvclass::service::ClassroomService service;
        QVERIFY(service.start());
        QThread proxyThread;
        auto* proxy = new LoopbackProxy;
        proxy->moveToThread(&proxyThread);
        connect(&proxyThread, &QThread::finished, proxy, &QObject::deleteLater);
        proxyThread.start();
        bool listening = false;
        QMetaObject::invokeMethod(
            proxy, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, listening));
        QVERIFY(listening);

        QTemporaryDir home;
        writeSetting(home.path(), QStringLiteral("ss5Address"), QStringLiteral("127.0.0.1"));
        writeSetting(home.path(), QStringLiteral("ss5Port"), QString::number(proxy->port()));
        writeSetting(home.path(), QStringLiteral("proxyType"), QStringLiteral("2"));
        writeSetting(home.path(), QStringLiteral("proxyStatus"), QStringLiteral("2"));
        const QString proxied = QStringLiteral("http://classroom.proxied.test:%1")
                                    .arg(QUrl(service.urls().httpBase()).port());
        const QString backup
            = home.path() + QStringLiteral("/Documents/NvClass/narvi-servers.properties.backup");
        const Run run = startAndQuit(QStringLiteral("offscreen"), home.path(), proxied,
            QStringLiteral("no need update ."), 1, backup);
        const QStringList requests = proxy->requests();
        proxyThread.quit();
        proxyThread.wait();
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(!requests.isEmpty(), qPrintable(run.output));
        QVERIFY(requests.contains(QStringLiteral("GET ") + proxied + "/narvi-servers.properties"));
        QVERIFY(requests.contains(QStringLiteral("GET ") + proxied + "/narvi-mac.properties"));
        QVERIFY(QFile::exists(backup));
    }
};

NVCLASS_TEST_MAIN_CORE(TestStartup)
#include "tst_startup.moc"
