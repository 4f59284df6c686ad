/*
 * Checks the mapping from role names to codes, and the record classes through Qt's property
 * system, by name, as QML or other generic code would reach them. For the notifications, every
 * signal UserInfo declares is connected to the one slot count(), which writes down the signature
 * of whichever signal called it; a row then compares that list with the single signal it expects,
 * or with none.
 */
#include "TestEnv.h"

#include "core/CourseWareInfo.h"
#include "core/Roles.h"
#include "core/UserInfo.h"

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void roleFromName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // Four names share code 4, so the code alone does not tell which of them a user has.
        for (const char* teaching : { "TEACHER", "TUTOR", "SUPERVISOR", "SUPPORTER" })
            QTest::newRow(teaching) << teaching << 4;
        QTest::newRow("STUDENT") << "STUDENT" << 5;
        QTest::newRow("PUB_STUDENT") << "PUB_STUDENT" << 5;
        QTest::newRow("AUDITOR") << "AUDITOR" << 6;
        QTest::newRow("PUB_GHOST") << "PUB_GHOST" << 6;
        QTest::newRow("LISTENER") << "LISTENER" << 7;
        // Names are matched exactly, with no trimming or change of case; whatever matches nothing
        // gets 0.
        QTest::newRow("lower case is unknown") << "teacher" << 0;
        QTest::newRow("padded is unknown") << "TEACHER " << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("other") << "ADMIN" << 0;
    }

    void roleFromName()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        // The leading :: is needed, as this slot has the same name and would hide the function
        // under test.
        QCOMPARE(::roleFromName(name), code);
    }

    void userInfoNotifiesOnlyWhereDeclared_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("notifier"); // empty: no signal
        QTest::newRow("uid") << "uid" << QVariant(42) << "UidChanged()";
        QTest::newRow("headPath") << "headPath" << QVariant("/a.png") << "HeadPathChanged()";
        QTest::newRow("userName") << "userName" << QVariant("张三") << "UserNameChanged()";
        QTest::newRow("permission") << "permission" << QVariant(145) << "PermissionChanged()";
        QTest::newRow("permissionAlterable")
            << "permissionAlterable" << QVariant(16) << "PermissionAlterableChanged()";
        QTest::newRow("actionStatus") << "actionStatus" << QVariant(5) << "ActionStatusChanged()";
        QTest::newRow("headUrl has no signal") << "headUrl" << QVariant("http://x/a.png") << "";
        QTest::newRow("role has no signal") << "role" << QVariant(5) << "";
        QTest::newRow("agoraTxQos has no signal") << "agoraTxQos" << QVariant("3") << "";
    }

    void userInfoNotifiesOnlyWhereDeclared()
    {
        QFETCH(QString, property);
        QFETCH(QVariant, value);
        QFETCH(QString, notifier);
        UserInfo user;
        const QMetaObject* meta = user.metaObject();
        // Starting at methodOffset leaves out what UserInfo inherits, such as QObject's
        // destroyed().
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            // The signal is known only at run time, so both ends are given as QMetaMethod. count()
            // has to stay a slot, or indexOfSlot will not find it.
            QObject::connect(
                &user, method, this, metaObject()->method(metaObject()->indexOfSlot("count()")));
        }
        // The test object is the same for all rows and would still hold the last row's signal.
        m_counted.clear();
        // setProperty returns false for a name the class does not declare, even though Qt then
        // stores it as a dynamic property.
        QVERIFY(user.setProperty(property.toLatin1(), value));
        QCOMPARE(user.property(property.toLatin1()), value);
        if (notifier.isEmpty()) {
            QVERIFY(m_counted.isEmpty());
        } else {
            // Comparing the whole list also catches a signal sent twice or a second signal sent
            // along.
            QCOMPARE(m_counted, QStringList { notifier });
        }
    }

    void freshRecordsAreEmpty()
    {
        UserInfo user;
        QCOMPARE(user.property("hardwareSoundCount").toInt(), 0);
        QCOMPARE(user.property("hardwareMicCount").toInt(), 0);
        QCOMPARE(user.property("userStatus").toInt(), 0);
        QCOMPARE(user.property("screenShareStatus").toBool(), false);
        QVERIFY(user.property("userName").toString().isEmpty());
        QVERIFY(!user.parent());
        CourseWareInfo page;
        for (const char* name :
            { "downloadPath", "headPath", "urlPath", "presentationId", "whiteboardId" }) {
            // A property that does not exist would read as an empty string too; isValid tells the
            // two apart.
            QVERIFY(page.property(name).isValid());
            QVERIFY(page.property(name).toString().isEmpty());
        }
    }

public slots:
    // Not among the private slots, because Qt Test would run it there as a test.
    void count()
    {
        m_counted << QString::fromLatin1(
            sender()->metaObject()->method(senderSignalIndex()).methodSignature());
    }

private:
    QStringList m_counted;
};

NVCLASS_TEST_MAIN_CORE(TestRecords)
#include "tst_records.moc"
