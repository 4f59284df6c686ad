#pragma once

#include "app/Profile.h"
#include "data/DataManager.h"

#include <QJsonObject>
#include <QThread>

#include <memory>

// One client's data layer kept on the test's own thread, in a lesson of
// room "r10001" as participant 2102 (a student), so that incoming messages
// can be handed to its handlers directly and their effects read at once.
class ClassroomFixture
{
public:
    static constexpr int kSelf = 2102;
    static constexpr int kTeacher = 2101;
    static constexpr int kOtherStudent = 2103;
    static constexpr int kAuditor = 2104;

    ClassroomFixture();
    ~ClassroomFixture();

    DataManager& data() { return *m_data; }
    Profile& profile() { return *m_profile; }

    // The teacher, the own student, another student and an auditor, with
    // the rights given (the own user's also applied as its own rights).
    void SeatParticipants(int ownRole, int ownPermission, int othersPermission);
    void AddParticipant(int uid, int role, int permission);
    int PermissionOf(int uid) const;

    // A message as it arrives on the wire; malformed text gives an empty
    // object, as the channel would never hand it on.
    static QJsonObject Wire(const QString& text);

private:
    QThread m_unstarted; // never runs: the data layer stays on this thread
    std::unique_ptr<Profile> m_profile;
    std::unique_ptr<DataManager> m_data;
};
