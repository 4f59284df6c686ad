#include "FuzzTarget.h"

#include "core/ChatImageUpload.h"
#include "core/IspLookup.h"
#include "data/LessonReader.h"
#include "data/LobbyReplies.h"
#include "data/RoomService.h"
#include "data/SchoolLookupReply.h"
#include "data/ServiceReply.h"

#include <QJsonArray>
#include <QJsonObject>

// Fuzz target: one body of a web answer of the service, read by every reader
// of the lobby and of room entry. Each reader accepts any body; the target
// only asks that none of them faults.

namespace {

void ReadLessons(const QJsonValue& data)
{
    const LessonReader reader(
        QStringLiteral("/tmp/nvclass-fuzz/pictures/"), QStringLiteral("https://pic.example/d.png"));
    for (LessonReader::Kind kind : { LessonReader::Upcoming, LessonReader::Past }) {
        for (const SchoolInfoPtr& lesson : reader.ReadAll(data.toArray(), kind))
            reader.HeadPath(lesson->sessionId, lesson->snapShotUrl);
    }
}

void ReadLobbyData(const QJsonValue& data)
{
    LobbyReplies::ReadSchools(data);
    LobbyReplies::ReadSchoolUserId(data);
    LobbyReplies::ReadUserInfo(data);
    LobbyReplies::ResolveRoles(data);
    SchoolLookupReply::Read(data);
    ReadLessons(data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), int(size));
    for (ServiceReply::Form form :
        { ServiceReply::Envelope, ServiceReply::BareList, ServiceReply::PlainObject }) {
        const ServiceReply reply = ServiceReply::Judge(form, body);
        reply.outcome();
        reply.LoggableText();
        ReadLobbyData(reply.data());
        if (const std::optional<int> count
            = LobbyReplies::ReadHistoryCount(reply.data().toObject()))
            LobbyReplies::PageCount(*count, 20);
    }
    RoomService::ParseJoinReply(body);
    RoomService::ParseMediaKeyReply(body);
    RoomService::ParseTeacherInfoReply(body);
    IspLookup::ParseReply(body);
    ChatImageUpload::ParseReply(body);
    return 0;
}
