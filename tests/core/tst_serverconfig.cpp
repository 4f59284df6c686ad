/*
 * Feeds small property files through QSettings to ServerConfig and checks what arrives in a
 * Profile. The given lines go into a new file in a temporary folder, QSettings opens it as INI,
 * and ServerConfig judges it or copies its keys into the Profile. Server lists are matched to
 * operators by position, so gaps must survive the reading. The user defaults are moved into the
 * same folder before the first Profile is made.
 */
#include "TestEnv.h"

#include "app/Profile.h"
#include "core/ServerConfig.h"
#include "platform/UserDefaults.h"

#include <QSettings>
#include <QTemporaryDir>

class TestServerConfig : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // A configuration file with the given lines.
    QString write(const QStringList& lines)
    {
        // A new name for each call keeps QSettings from answering with what it cached for an
        // earlier path.
        const QString path = m_dir.filePath(QStringLiteral("config-%1.properties").arg(++m_files));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(lines.join(QLatin1Char('\n')).toUtf8());
        // The local QFile closes on return, which flushes the text before the caller opens the
        // path.
        return path;
    }

private slots:
    void initTestCase() { SetUserDefaultsFile(m_dir.filePath(QStringLiteral("defaults.ini"))); }

    void validityIsTheJoinUrl_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("valid");
        QTest::newRow("join url") << QStringList { "reg.server.join.url=https://x/join" } << true;
        QTest::newRow("empty join url")
            << QStringList { "reg.server.join.url=", "user.login=https://x/l" } << false;
        QTest::newRow("no join url") << QStringList { "user.login=https://x/l" } << false;
        QTest::newRow("empty file") << QStringList {} << false;
        QTest::newRow("not INI at all") << QStringList { "\x01\x02 garbage" } << false;
    }

    void validityIsTheJoinUrl()
    {
        QFETCH(QStringList, lines);
        QFETCH(bool, valid);
        QSettings settings(write(lines), QSettings::IniFormat);
        QCOMPARE(ServerConfig::IsValid(settings), valid);
    }

    void serverListsKeepOnePlacePerOperator_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("classroom");
        // Q has no key of its own, so its place stays empty between the two bars; closing the gap
        // would give R's server to Q.
        QTest::newRow("missing middle") << QStringList { "node.ispList=P|Q|R",
            "classroom.servers.P=x", "classroom.servers.R=z" }
                                        << "x||z";
        QTest::newRow("missing first")
            << QStringList { "node.ispList=P|Q", "classroom.servers.Q=y" } << "|y";
        // Without a list the operator name is empty, and so is the end of the key. Splitting an
        // empty list still gives one part, which matches the one server.
        QTest::newRow("no operators") << QStringList { "classroom.servers.=lone" } << "lone";
        QTest::newRow("all present") << QStringList { "node.ispList=电信|联通",
            "classroom.servers.电信=1.1.1.1:443", "classroom.servers.联通=2.2.2.2:443" }
                                     << "1.1.1.1:443|2.2.2.2:443";
    }

    void serverListsKeepOnePlacePerOperator()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, classroom);
        QSettings settings(write(lines), QSettings::IniFormat);
        Profile profile(QString(), true);
        ServerConfig::Read(settings, profile);
        QCOMPARE(profile.m_strClassroomServers.get(), classroom);
        QCOMPARE(profile.m_strClassroomServers.get().split(QLatin1Char('|')).size(),
            profile.m_strIspList.get().split(QLatin1Char('|')).size());
    }

    void readingFillsEveryMemberAndReplacesOldValues()
    {
        Profile profile(QString(), true);
        // The file below has no user.login, so this value survives unless the read clears it.
        profile.m_strUserLoginUrl = QStringLiteral("from an earlier read");
        QSettings settings(
            write({ "reg.server.join.url=https://h/join", "app.user.server.host=wss://h/ws",
                "agora.dynamic.key.url=https://h/key",
                "course.comment.check.existed=https://h/c/{userId}", "reg.servers.ispList=A|B",
                "reg.servers.A=a", "reg.servers.B=b",
                "session.teacher.info=https://h/t?fields=a,b" }),
            QSettings::IniFormat);
        ServerConfig::Read(settings, profile);
        QCOMPARE(profile.m_strRegServerUrl.get(), QStringLiteral("https://h/join"));
        QCOMPARE(profile.m_strDefaultRegServerUrl.get(), QStringLiteral("https://h/join"));
        QCOMPARE(profile.m_strAppServerUrl.get(), QStringLiteral("wss://h/ws"));
        QCOMPARE(profile.m_strDefaultAppServerUrl.get(), QStringLiteral("wss://h/ws"));
        QCOMPARE(profile.m_strDefaultAgoraDynamicKeyURL.get(), QStringLiteral("https://h/key"));
        QCOMPARE(profile.m_strCommentCheckUrl.get(), QStringLiteral("https://h/c/{userId}"));
        // This list has its own operator key, reg.servers.ispList, instead of node.ispList.
        QCOMPARE(profile.m_strRegServers.get(), QStringLiteral("a|b"));
        QVERIFY(profile.m_strUserLoginUrl.get().isEmpty()); // a missing key empties its member
        // QSettings takes an unquoted comma in an INI value for a list separator, so a plain
        // toString() would lose this address; it must come back with its comma.
        QCOMPARE(profile.m_strLessonTeacherInfoUrl.get(), QStringLiteral("https://h/t?fields=a,b"));
        QVERIFY(profile.m_strDataPath.get().endsWith(QStringLiteral("/NvClass/")));
        QCOMPARE(profile.m_strCachePath.get(),
            profile.m_strDataPath.get() + QStringLiteral("courlist/"));
    }
};

NVCLASS_TEST_MAIN_CORE(TestServerConfig)
#include "tst_serverconfig.moc"
