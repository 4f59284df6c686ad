/*
 * Drives a DataManager with participant messages and checks the user records, the own user's
 * rights and state, and the signals that follow. Messages go through ClassroomFixture::Wire into
 * the handlers for lists, logins, logouts, device states, rights and device reports; the tests
 * then read the records back and count signals with QSignalSpy. The own user is 2102, the teacher
 * 2101 and a fellow student 2103. What happens to 2102 must also show in the manager's own state,
 * not just in the record. A new fixture precedes every test and every data row.
 */
#include "ClassroomFixture.h"
#include "TestEnv.h"

#include "core/ClassroomTypes.h"
#include "core/DownldManager.h"
#include "core/Timings.h"
#include "core/WebSockClient.h"

#include <QScopeGuard>
#include <QSignalSpy>

// Participants, their rights and their devices, from messages in the exact
// form the classroom channel delivers them.
class TestParticipants : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomFixture> m_fixture;
    DataManager& data() { return m_fixture->data(); }

    // Takes the first argument of each recorded signal, in the order of emission. QList::value
    // gives an empty QVariant where a signal had no argument, so that reads as 0 instead of going
    // out of range.
    static QList<int> Ints(const QSignalSpy& spy)
    {
        QList<int> values;
        for (const QList<QVariant>& call : spy)
            values << call.value(0).toInt();
        return values;
    }

private slots:
    void init() { m_fixture = std::make_unique<ClassroomFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void theListFillsRecordsAndTheOwnState()
    {
        QSignalSpy own(&data(), &DataManager::PermissionChanged);
        QSignalSpy lists(&data(), &DataManager::DataPrepPhaseChanged);
        // Four entries: the teacher, the own user, a bare text and one whose id is a number. The
        // malformed ones must not keep the others from being read.
        data().GetUserList(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":161,"source":"0","dest":"2102","data":{"userList":[)"
            R"({"userId":"2101","userName":"王老师","role":"TEACHER","privilege":149,"camera":true,"microphone":true},)"
            R"({"userId":"2102","userName":"学生一","role":"STUDENT","privilege":16,"camera":false,"microphone":false},)"
            R"("not a participant",)"
            R"({"userId":2103,"userName":"number id"}]}})")));
        const UserInfoPtr teacher = data().GetUserInfo(2101);
        QVERIFY(teacher);
        QCOMPARE(teacher->m_dwRole, int(RoleTeacher));
        // The microphone flag of the list does not set the speaking bit: true for the teacher and
        // false for the student both give ActionMicOff. Speech comes with a message of its own,
        // see speechToldBeforeTheListShowsOnceListed. The camera flag does count.
        QCOMPARE(teacher->m_dwActionStatus, ActionCameraOn | ActionMicOff | ActionFromList);
        QCOMPARE(data().GetUserInfo(2102)->m_dwActionStatus,
            ActionCameraOff | ActionMicOff | ActionFromList); // "microphone" false is still off
        QVERIFY(data().GetUserInfo(0)); // an id sent as a number reads as 0
        // One signal for the whole list, as the own user is in it once. The teacher's 149 = 128 +
        // 16 + 4 + 1 must not reach the own rights, which are 16.
        QCOMPARE(own.size(), 1);
        QCOMPARE(data().Permission(), 16);
        QCOMPARE(Ints(lists), QList<int> { DataPrepUserList });

        // A second list replaces the record; whoever holds the first keeps it.
        data().GetUserList(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":161,"data":{"userList":[{"userId":"2101","userName":"王老师","privilege":1}]}})")));
        QCOMPARE(data().GetUserInfo(2101)->m_dwPermission, 1);
        QCOMPARE(teacher->m_dwPermission, 149);
        QVERIFY(data().GetUserInfo(2102)); // not cleared by the second list
    }

    // The own rights and activity as properties: a write through the
    // meta-object announces the value, also an unchanged one.
    void theOwnStateIsAPropertyThatAnnouncesEachWrite_data()
    {
        QTest::addColumn<QByteArray>("property");
        QTest::newRow("rights") << QByteArray("m_dwPermission");
        QTest::newRow("activity") << QByteArray("m_dwActionStatus");
    }

    void theOwnStateIsAPropertyThatAnnouncesEachWrite()
    {
        QFETCH(QByteArray, property);
        const QMetaObject* meta = data().metaObject();
        // The property and its notify signal are looked up at run time, so a renamed property or
        // one without NOTIFY fails at the next check instead of leaving the spy silent.
        const QMetaProperty own = meta->property(meta->indexOfProperty(property));
        QVERIFY(own.hasNotifySignal());
        QSignalSpy announced(&data(), own.notifySignal());
        QVERIFY(data().setProperty(property, 145));
        QVERIFY(data().setProperty(property, 145));
        // 145 is written twice and must be announced twice, so the setter may not skip a value
        // equal to the old one.
        QCOMPARE(announced.size(), 2);
        QCOMPARE(announced.last().first().toInt(), 145);
        QCOMPARE(data().property(property).toInt(), 145);
    }

    void aListWithoutArrayIsNotTheList()
    {
        QSignalSpy lists(&data(), &DataManager::DataPrepPhaseChanged);
        // An object in place of the array, no data at all, and JSON cut off early. Unlike a bad
        // page list, none of these counts as the list, so no phase is reported and readiness keeps
        // waiting for a proper one.
        for (const char* text :
            { R"({"type":161,"data":{"userList":{}}})", R"({"type":161})", "{" })
            data().GetUserList(ClassroomFixture::Wire(QString::fromUtf8(text)));
        QCOMPARE(lists.size(), 0);
        QVERIFY(data().Users().isEmpty());
    }

    void loginsAndLogouts()
    {
        QSignalSpy logins(&data(), &DataManager::NewUserLogin);
        QSignalSpy logouts(&data(), &DataManager::UserLogout);
        QSignalSpy selfLogins(&data(), &DataManager::SelfLogin);
        const auto login = [this](const QString& fields) {
            data().OnNewUserLogin(
                ClassroomFixture::Wire(QStringLiteral(R"({"type":129,"source":"%1","data":{%2}})")
                                           .arg(QStringLiteral("0"), fields)));
        };
        login(QStringLiteral(R"("userId":"2103","userName":"学生二","role":"STUDENT")"));
        QCOMPARE(data().GetUserInfo(2103)->m_dwPermission, 64); // no privilege given
        QCOMPARE(data().GetUserInfo(2103)->m_dwActionStatus,
            ActionFromList | ActionCameraOff | ActionMicOff);
        // A login of the own user sets the own rights, here 17 = 16 + 1, but is not announced as
        // NewUserLogin: the count below stays at the one for 2103.
        login(QStringLiteral(R"("userId":"2102","role":"STUDENT","privilege":17)"));
        QCOMPARE(data().Permission(), 17);
        QCOMPARE(selfLogins.size(), 0); // the classroom is not ready yet
        QCOMPARE(logins.size(), 1);

        data().OnNewUserLogOut(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":130,"data":{"userId":"2102","type":"normalLogout"}})")));
        QVERIFY(data().GetUserInfo(2102)); // an old logout of the own user
        data().OnNewUserLogOut(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":130,"data":{"userId":"2103"}})")));
        QVERIFY(!data().GetUserInfo(2103));
        QCOMPARE(logouts.size(), 1);
        data().OnNewUserLogOut(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":130,"data":{"userId":"2103"}})")));
        QCOMPARE(logouts.size(), 1); // unknown now: only logged
    }

    // The download manager drops a second request for an avatar it has been
    // given (one that failed aside): a login asks only for the avatars not
    // asked for in this lesson yet, and again for one that failed.
    void aLoginAsksOnlyForAvatarsNotAskedForYet()
    {
        DownldManager* downloads = m_fixture->profile().GetDownldManager();
        // A request for an avatar can show on either of two signals, so both are watched and
        // asked() merges them.
        QSignalSpy fetched(downloads, &DownldManager::download);
        QSignalSpy present(downloads, &DownldManager::AddToFinishQueue);
        const auto login = [this](int uid) {
            data().OnNewUserLogin(ClassroomFixture::Wire(QStringLiteral(
                R"({"type":129,"source":"0","data":{"userId":"%1","userName":"学生","role":"STUDENT"}})")
                                                             .arg(uid)));
        };
        // Returns the avatar keys requested since the last call. It empties both spies, so each
        // check covers just the steps after the previous one. The keys are sorted because the
        // spies are read one after the other, which loses the order of the requests.
        const auto asked = [&] {
            QStringList keys;
            for (const QSignalSpy* spy : { &fetched, &present }) {
                for (const QList<QVariant>& call : *spy)
                    keys << call.value(0).value<DownloadElem>().key;
            }
            fetched.clear();
            present.clear();
            keys.sort();
            return keys;
        };
        login(2103);
        QCOMPARE(asked(), QStringList { "2103" });
        login(2105);
        // 2103 is still in the lesson but was asked for at its own login, so it is not named
        // again.
        QCOMPARE(asked(), QStringList { "2105" });
        // The avatar of 2103 failed, so the next login asks for it again. The second failure names
        // 2105 but is of the courseware type, so it must not reopen that avatar. The login of 2106
        // therefore yields 2103 and 2106.
        emit downloads->FileFailed(DownloadTypeUserAvatar, QStringLiteral("2103"));
        emit downloads->FileFailed(DownloadTypeCourseware, QStringLiteral("2105"));
        login(2106);
        QCOMPARE(asked(), QStringList({ "2103", "2106" }));
        // A lesson entered again starts with a download manager emptied too.
        data().OnCleanUp();
        // Just 2105 is asked for, so the clean-up has dropped the earlier participants along with
        // the memory of what was requested; otherwise 2103 and 2106 would appear too.
        login(2105);
        QCOMPARE(asked(), QStringList { "2105" });
    }

    void cameraAndMicrophoneStates_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("videoSignals");
        // Each of these states holds one camera bit and one microphone bit beside ActionFromList,
        // and no row may lose ActionFromList.
        const int off = ActionFromList | ActionCameraOff | ActionMicOff;
        const int camOn = ActionFromList | ActionCameraOn | ActionMicOff;
        const int micOn = ActionFromList | ActionCameraOff | ActionMicOn;
        QTest::newRow("camera open")
            << R"({"operatorId":"2103","name":"camera","value":"open"})" << off << camOn << 1;
        QTest::newRow("camera open twice")
            << R"({"operatorId":"2103","name":"camera","value":"open"})" << camOn << camOn << 0;
        QTest::newRow("camera close")
            << R"({"operatorId":"2103","name":"camera","value":"close"})" << camOn << off << 1;
        // The status ends as it began, as in the row for opening twice, yet CameraStatusChanged
        // must go out: the camera bit alone cannot tell that a share has started.
        QTest::newRow("a share started with the camera on")
            << R"({"operatorId":"2103","name":"camera","value":"open","screenShare":true})"
            << camOn << camOn << 1;
        QTest::newRow("microphone bool")
            << R"({"speakerUserId":"2103","alive":true})" << off << micOn << 0;
        QTest::newRow("microphone text as sent by this client")
            << R"({"speakerUserId":"2103","alive":"true"})" << off << micOn << 0;
        QTest::newRow("microphone text false")
            << R"({"speakerUserId":"2103","alive":"false"})" << micOn << off << 0;
        // A speech message swaps one microphone bit for the other. A record that has neither is
        // left as it is, even with alive set to true.
        QTest::newRow("neither microphone bit stays")
            << R"({"speakerUserId":"2103","alive":true})" << int(ActionFromList)
            << int(ActionFromList) << 0;
        // With alive missing, the operator's id is used instead of the speaker's, and the state
        // reads as off. So 2103 is switched off and not 2101.
        QTest::newRow("speaker without alive names the operator")
            << R"({"speakerUserId":"2101","operatorId":"2103"})" << micOn << off << 0;
    }

    void cameraAndMicrophoneStates()
    {
        QFETCH(QString, data);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, videoSignals);
        m_fixture->AddParticipant(2103, RoleStudent, 0);
        // The status is written straight into the record, so a row can start from any state, also
        // from one without a microphone bit.
        this->data().ChangeUser(2103, [before](UserInfo& user) { user.m_dwActionStatus = before; });
        QSignalSpy video(&this->data(), &DataManager::CameraStatusChanged);
        QSignalSpy list(&this->data(), &DataManager::AuthStateChanged);
        this->data().UpdateUserState(
            ClassroomFixture::Wire(QStringLiteral(R"({"type":194,"data":%1})").arg(data)));
        QCOMPARE(this->data().GetUserInfo(2103)->m_dwActionStatus, after);
        QCOMPARE(video.size(), videoSignals);
        // AuthStateChanged goes out once per row, also where the status did not change.
        QCOMPARE(list.size(), 1);
    }

    // The room tells an entrant who speaks when it learns of the entry,
    // which may be before the entrant's list names the speaker.
    void speechToldBeforeTheListShowsOnceListed()
    {
        // alive goes in without quotes, as a JSON bool; the table above covers the text form.
        const auto speech = [this](int uid, bool alive) {
            data().UpdateUserState(ClassroomFixture::Wire(
                QStringLiteral(R"({"type":195,"data":{"speakerUserId":"%1","alive":%2}})")
                    .arg(uid)
                    .arg(alive ? "true" : "false")));
        };
        const auto list = [this](const QList<int>& uids) {
            QStringList entries;
            for (int uid : uids)
                entries << QStringLiteral(R"({"userId":"%1","camera":false,"microphone":false})")
                               .arg(uid);
            data().GetUserList(ClassroomFixture::Wire(
                QStringLiteral(R"({"type":161,"data":{"userList":[%1]}})")
                    .arg(entries.join(QLatin1Char(',')))));
        };
        // Reads the record without a null check, so call it only for someone a list has named.
        const auto speaks = [this](int uid) {
            return bool(data().GetUserInfo(uid)->m_dwActionStatus & ActionMicOn);
        };
        speech(ClassroomFixture::kTeacher, true);
        // Two messages about the same student before the list: the later false must win over the
        // remembered true, or a student who has stopped would be shown as speaking.
        speech(ClassroomFixture::kOtherStudent, true);
        speech(ClassroomFixture::kOtherStudent, false);
        speech(ClassroomFixture::kSelf, true); // the own speech is the own client's to tell
        list({ ClassroomFixture::kTeacher, ClassroomFixture::kSelf,
            ClassroomFixture::kOtherStudent });
        QVERIFY(speaks(ClassroomFixture::kTeacher));
        QVERIFY(!speaks(ClassroomFixture::kOtherStudent));
        QVERIFY(!speaks(ClassroomFixture::kSelf));

        // Once the list is in, speech of someone it did not name is noise.
        speech(ClassroomFixture::kAuditor, true);
        list({ ClassroomFixture::kAuditor });
        QVERIFY(!speaks(ClassroomFixture::kAuditor));
    }

    void rights_data()
    {
        QTest::addColumn<int>("ownRole");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("permission"); // the target's afterwards
        QTest::addColumn<QList<int>>("notices");
        QTest::addColumn<QList<int>>("mutes");
        QTest::addColumn<QList<int>>("broadcaster");
        QTest::addColumn<QList<int>>("talkModes");
        QTest::addColumn<int>("palettes");
        QTest::addColumn<int>("listUpdates");

        // Rights add up as bits; the rows show 1 for microphone, 4 for camera, 16 for chat and 128
        // for whiteboard. Revoking the microphone or the camera also clears bit 28, while a grant
        // from 0 does not set it. So without the microphone 4 + 16 + 128 = 148 is left, and
        // without the camera 1 + 16 + 128 = 145.
        const int all = 1 | 4 | 16 | 128 | (1 << 28);
        const int self = ClassroomFixture::kSelf;
        const int other = ClassroomFixture::kOtherStudent;
        const QList<int> none;
        // Builds a rights message sent by the teacher. Each chained arg call fills the lowest
        // place number still open, so type, target and the two texts must be given in the order of
        // %1 to %4. The chat row passes type 196 and expects the same handling as 193.
        const auto right = [](int target, const char* privilege, bool enabled, int type = 193) {
            return QStringLiteral(
                R"({"type":%1,"source":"2101","dest":"r10001","data":{"userId":"%2","privilege":"%3","enabled":%4,"operatorId":"2101","roomId":"r10001"}})")
                .arg(type)
                .arg(target)
                .arg(QLatin1String(privilege),
                    enabled ? QStringLiteral("true") : QStringLiteral("false"));
        };
        // Read after the target: rights 1, notice 1, no mute signal, no role change, talk mode 2,
        // no palette, one list update. A grant sets the talk mode but emits no MuteLocalAudio; a
        // revoke does the reverse.
        QTest::newRow("microphone granted to self")
            << int(RoleStudent) << right(self, "microphone", true) << self << 1 << QList<int> { 1 }
            << none << none << QList<int> { 2 } << 0 << 1;
        QTest::newRow("microphone revoked from a student")
            << int(RoleStudent) << right(self, "microphone", false) << self
            << (all & ~1 & ~(1 << 28)) << QList<int> { 2 } << QList<int> { 1 } << none << none << 0
            << 1;
        // The client role follows the microphone for an auditor, 0 on revoke and 1 on grant. A
        // student in the same case is muted but gets no role signal.
        QTest::newRow("microphone revoked from an auditor")
            << int(RoleAuditor) << right(self, "microphone", false) << self
            << (all & ~1 & ~(1 << 28)) << QList<int> { 2 } << QList<int> { 1 } << QList<int> { 0 }
            << none << 0 << 1;
        QTest::newRow("microphone granted to an auditor")
            << int(RoleAuditor) << right(self, "microphone", true) << self << 1 << QList<int> { 1 }
            << none << QList<int> { 1 } << QList<int> { 2 } << 0 << 1;
        // Notice numbers are not the bits of the rights: granting right 128 shows notice 64, and
        // revoking right 4 in the next row shows notice 8. The palette signal belongs to the
        // whiteboard grant.
        QTest::newRow("whiteboard granted lays out the palette")
            << int(RoleStudent) << right(self, "whiteboard", true) << self << 128
            << QList<int> { 64 } << none << none << none << 1 << 1;
        QTest::newRow("camera revoked")
            << int(RoleStudent) << right(self, "camera", false) << self << (all & ~4 & ~(1 << 28))
            << QList<int> { 8 } << none << none << none << 0 << 1;
        QTest::newRow("chat granted by the chat message")
            << int(RoleStudent) << right(self, "chat", true, 196) << self << 16 << QList<int> { 16 }
            << none << none << none << 0 << 1;
        // The record of the other student changes and the list is told, but the signals that act
        // on the own client must stay out.
        QTest::newRow("another participant's right: no notice, no talk mode")
            << int(RoleStudent) << right(other, "microphone", true) << other << 1 << none << none
            << none << none << 0 << 1;
        QTest::newRow("unknown privilege changes nothing but tells the list")
            << int(RoleStudent) << right(self, "screen", true) << self << 0 << none << none << none
            << none << 0 << 1;
        // A removal takes the target's rights from the full set to 0 and leaves the record in
        // place. For the own user, in the next row, notice 256, the logout message and Exit come
        // on top.
        QTest::newRow("removal of another participant")
            << int(RoleStudent)
            << R"({"type":160,"source":"2101","dest":"2103","data":{"kickedUserId":"2103","operatorId":"2101","roomId":"r10001"}})"
            << other << 0 << none << none << none << none << 0 << 1;
        QTest::newRow("removal of the own user")
            << int(RoleStudent)
            << R"({"type":160,"source":"2101","dest":"2102","data":{"kickedUserId":"2102","operatorId":"2101","roomId":"r10001"}})"
            << self << 0 << QList<int> { 256 } << none << none << none << 0 << 1;
        // PermissionOf is expected to give -1 here, as 4711 has no record: a rights message must
        // not create one, nor tell the list.
        QTest::newRow("unknown participant")
            << int(RoleStudent) << right(4711, "microphone", true) << 4711 << -1 << none << none
            << none << none << 0 << 0;
        QTest::newRow("data not an object")
            << int(RoleStudent) << R"({"type":193,"source":"2101","data":"userId"})" << self << 0
            << none << none << none << none << 0 << 0;
        // A rights message from a fellow student has no effect, while one from the teacher or from
        // source 0 is applied. The helper writes the teacher as source, so this row and the next
        // swap that text afterwards.
        QTest::newRow("from a student: ignored")
            << int(RoleStudent)
            << QString(right(self, "microphone", true))
                   .replace(
                       QStringLiteral(R"("source":"2101")"), QStringLiteral(R"("source":"2103")"))
            << self << 0 << none << none << none << none << 0 << 0;
        QTest::newRow("from the service: applied")
            << int(RoleStudent)
            << QString(right(self, "chat", true))
                   .replace(QStringLiteral(R"("source":"2101")"), QStringLiteral(R"("source":"0")"))
            << self << 16 << QList<int> { 16 } << none << none << none << 0 << 1;
    }

    void rights()
    {
        QFETCH(int, ownRole);
        QFETCH(QString, message);
        QFETCH(int, target);
        QFETCH(int, permission);
        QFETCH(QList<int>, notices);
        QFETCH(QList<int>, mutes);
        QFETCH(QList<int>, broadcaster);
        QFETCH(QList<int>, talkModes);
        QFETCH(int, palettes);
        QFETCH(int, listUpdates);
        // Grants start from no rights, revokes from all of them.
        const bool grant = !message.contains(QLatin1String("false"))
            && !message.contains(QLatin1String("kicked"));
        // The start value makes the effect visible: a grant needs a right that is missing, a
        // revoke or removal one that is there. The choice rests on the message text, so a new row
        // with neither "false" nor "kicked" in it starts from 0, like the malformed one.
        const int start = grant ? 0 : (1 | 4 | 16 | 128 | (1 << 28));
        m_fixture->SeatParticipants(ownRole, start, start);
        // The spies are made after the seating, so signals raised while participants are seated
        // are not counted.
        QSignalSpy noticeSpy(&data(), &DataManager::ShowNotice);
        QSignalSpy muteSpy(&data(), &DataManager::MuteLocalAudio);
        QSignalSpy roleSpy(&data(), &DataManager::SetClientRole2Broadcaster);
        QSignalSpy talkSpy(&data(), &DataManager::TalkModeChanged);
        QSignalSpy paletteSpy(&data(), &DataManager::ShowPalette);
        QSignalSpy listSpy(&data(), &DataManager::AuthStateChanged);
        QSignalSpy logoutSpy(&data(), &DataManager::SendUserLogoutMsg);
        QSignalSpy exitSpy(&data(), &DataManager::Exit);

        data().UpdateUserPermission(ClassroomFixture::Wire(message));

        QCOMPARE(m_fixture->PermissionOf(target), permission);
        QCOMPARE(Ints(noticeSpy), notices);
        QCOMPARE(Ints(muteSpy), mutes);
        QCOMPARE(Ints(roleSpy), broadcaster);
        QCOMPARE(Ints(talkSpy), talkModes);
        QCOMPARE(paletteSpy.size(), palettes);
        QCOMPARE(listSpy.size(), listUpdates);
        // Notice 256 marks the row in which the own user is removed. There the logout message must
        // go out with 4 and Exit once; in the other rows neither may appear.
        const bool ownRemoval = notices.contains(256);
        QCOMPARE(Ints(logoutSpy), ownRemoval ? QList<int> { 4 } : QList<int> {});
        QCOMPARE(exitSpy.size(), ownRemoval ? 1 : 0);
        // The own rights can be read from the manager as well as from the user record, and after
        // an applied message both must agree.
        if (target == ClassroomFixture::kSelf && listUpdates)
            QCOMPARE(data().Permission(), permission);
    }

    void pushToTalk_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("presses");
        QTest::newRow("own user")
            << R"({"type":224,"source":"2101","data":{"controlledUserId":"2102","type":"keydown"}})"
            << 1;
        QTest::newRow("another user")
            << R"({"type":224,"source":"2101","data":{"controlledUserId":"2103"}})" << 0;
        QTest::newRow("from a student")
            << R"({"type":224,"source":"2103","data":{"controlledUserId":"2102"}})" << 0;
        QTest::newRow("no data") << R"({"type":224,"source":"2101"})" << 0;
    }

    // A press needs a message that names the own user and does not come from a fellow student.
    // Without data no user is named, so nothing is pressed.
    void pushToTalk()
    {
        QFETCH(QString, message);
        QFETCH(int, presses);
        m_fixture->SeatParticipants(RoleStudent, 1, 1);
        QSignalSpy spy(&data(), &DataManager::ButtonWithCmdPress);
        data().onPushToTalkMsgRecv(ClassroomFixture::Wire(message));
        QCOMPARE(spy.size(), presses);
    }

    void deviceInformation()
    {
        m_fixture->SeatParticipants(RoleTeacher, 0, 0);
        QSignalSpy updates(&data(), &DataManager::DeviceInfoUpdate);
        // Two of the four entries give an update: the numeric id is not matched to 2104, and 4711
        // has no record. Grade 1 reads as 优 and 5 as 差, while 7 and -1 lie outside the graded
        // range and read as 未知.
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":165,"data":[)"
            R"({"userId":"2102","deviceSystem":"Linux","networkUserIp":"10.0.0.2","hardwareMicCount":2,"agoraRx":1,"agoraTx":5},)"
            R"({"userId":"2103","deviceSystem":"Linux","agoraRx":7,"agoraTx":-1},)"
            R"({"userId":2104,"deviceSystem":"number id"},)"
            R"({"userId":"4711","deviceSystem":"unknown participant"}]})")));
        QCOMPARE(updates.size(), 2);
        const UserInfoPtr first = data().GetUserInfo(2102);
        QCOMPARE(first->m_strAgoraRxQos, QStringLiteral("优"));
        QCOMPARE(first->m_strAgoraTxQos, QStringLiteral("差"));
        QCOMPARE(first->m_dwHardwareMicCount, 2);
        const UserInfoPtr second = data().GetUserInfo(2103);
        QCOMPARE(second->m_strAgoraRxQos, QStringLiteral("未知"));
        QCOMPARE(second->m_strAgoraTxQos, QStringLiteral("未知"));
        // Nothing of the first entry leaks into the second.
        QVERIFY(second->m_strNetworkUserIp.isEmpty());
        QCOMPARE(second->m_dwHardwareMicCount, 0);
        QVERIFY(data().GetUserInfo(2104)->m_strDeviceSystem.isEmpty());

        // Filled once: a later report changes nothing.
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":165,"data":[{"userId":"2102","deviceSystem":"Other","agoraRx":3}]})")));
        QCOMPARE(updates.size(), 2);
        QCOMPARE(data().GetUserInfo(2102)->m_strAgoraRxQos, QStringLiteral("优"));
    }

    // The device report comes once; a participant who logs in again (a
    // dropped connection, a second device) must not lose it.
    void aSecondLoginKeepsTheDeviceInformation()
    {
        m_fixture->SeatParticipants(RoleTeacher, 0, 0);
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":165,"data":[{"userId":"2103","deviceSystem":"Linux",)"
            R"("networkUserIp":"10.0.0.3","softwareVersion":"2.0.3","hardwareMicCount":2,"agoraRx":1}]})")));
        // The login message has no device fields, so these must be carried over from the earlier
        // record, while the name is taken from the message.
        data().OnNewUserLogin(ClassroomFixture::Wire(QStringLiteral(
            R"({"type":129,"data":{"userId":"2103","userName":"学生二","role":"STUDENT"}})")));
        const UserInfoPtr again = data().GetUserInfo(2103);
        QCOMPARE(again->m_strUserName, QStringLiteral("学生二"));
        QCOMPARE(again->m_strDeviceSystem, QStringLiteral("Linux"));
        QCOMPARE(again->m_strNetworkUserIp, QStringLiteral("10.0.0.3"));
        QCOMPARE(again->m_strSoftwareVersion, QStringLiteral("2.0.3"));
        QCOMPARE(again->m_dwHardwareMicCount, 2);
        QCOMPARE(again->m_strAgoraRxQos, QStringLiteral("优"));
    }

    // The rows ask on every hover; one room-wide request is out at a time.
    void deviceInformationIsAskedOnceUntilAnswered()
    {
        m_fixture->SeatParticipants(RoleTeacher, 0, 0);
        QVERIFY(!data().m_bDevInfoRequested);
        // Emitting the request sets the flag and the reply clears it, even though the reply
        // describes just one of the seated participants.
        emit data().DeviceInfoRequestByRoomId();
        QVERIFY(data().m_bDevInfoRequested);
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(
            QStringLiteral(R"({"type":165,"data":[{"userId":"2103","deviceSystem":"Linux"}]})")));
        QVERIFY(!data().m_bDevInfoRequested);
    }

    // A request or its answer lost on the way must not stop the device
    // reports for the rest of the lesson: a renewed channel or the time-out
    // lets the rows ask again.
    void aLostDeviceRequestIsAskedAgain_data()
    {
        QTest::addColumn<bool>("channelLost");
        QTest::addColumn<int>("waitMs");
        // Each row leaves one way out. 60000 ms is far beyond the 5 seconds QTRY_VERIFY waits by
        // default, so there the lost connection must clear the flag. With 20 ms and no loss it has
        // to be the time-out.
        QTest::newRow("the channel renewed") << true << 60000;
        QTest::newRow("no answer in time") << false << 20;
    }

    void aLostDeviceRequestIsAskedAgain()
    {
        QFETCH(bool, channelLost);
        QFETCH(int, waitMs);
        Timings::Instance().deviceInfoReplyMs = waitMs;
        // Timings is one shared instance. The guard also runs when a failed check leaves the
        // function early, so the changed waiting time does not reach later tests.
        const auto restore = qScopeGuard([] { Timings::Instance().Reset(); });
        m_fixture->SeatParticipants(RoleTeacher, 0, 0);
        // The channel has to exist before ConnectionLost can be emitted on it.
        data().OnCreateWebSocket(QString());
        emit data().DeviceInfoRequestByRoomId();
        QVERIFY(data().m_bDevInfoRequested);
        if (channelLost)
            emit data().Channel()->ConnectionLost();
        QTRY_VERIFY(!data().m_bDevInfoRequested);
        // The second request shows that asking works again, not merely that the flag was cleared.
        emit data().DeviceInfoRequestByRoomId();
        QVERIFY(data().m_bDevInfoRequested);
    }

    void qualityWords_data()
    {
        QTest::addColumn<int>("grade");
        QTest::addColumn<QString>("word");
        // The index is the grade: 1, 2 and 3 have words of their own, 4 to 6 share 差, and 0 and 7
        // read as 未知, as does the negative row.
        const QStringList words { "未知", "优", "良", "中", "差", "差", "差", "未知" };
        for (int grade = 0; grade < words.size(); ++grade)
            QTest::addRow("%d", grade) << grade << words[grade];
        QTest::newRow("negative") << -3 << "未知";
    }

    void qualityWords()
    {
        QFETCH(int, grade);
        QFETCH(QString, word);
        m_fixture->AddParticipant(2103, RoleStudent, 0);
        // The message has no type, so the result rests on the data array alone.
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(
            QStringLiteral(R"({"data":[{"userId":"2103","deviceSystem":"Linux","agoraRx":%1}]})")
                .arg(grade)));
        QCOMPARE(data().GetUserInfo(2103)->m_strAgoraRxQos, word);
    }

    void emptyDeviceRepliesChangeNothing_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("empty array") << R"({"type":165,"data":[]})";
        QTest::newRow("object") << R"({"type":165,"data":{"userId":"2103"}})";
        QTest::newRow("no data") << R"({"type":165})";
        // The text breaks off after the comma, so it does not parse into a document at all.
        QTest::newRow("not JSON") << "{\"type\":165,";
    }

    void emptyDeviceRepliesChangeNothing()
    {
        QFETCH(QString, message);
        m_fixture->AddParticipant(2103, RoleStudent, 0);
        // Set by hand so that the message arrives as the answer to an open request.
        data().m_bDevInfoRequested = true;
        QSignalSpy updates(&data(), &DataManager::DeviceInfoUpdate);
        data().OnDeviceInfoGetByRoomId(ClassroomFixture::Wire(message));
        QCOMPARE(updates.size(), 0);
        QVERIFY(data().GetUserInfo(2103)->m_strDeviceSystem.isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the output of moc is included after it; without that
// its meta-object would be missing at link time.
NVCLASS_TEST_MAIN_CORE(TestParticipants)
#include "tst_participants.moc"
