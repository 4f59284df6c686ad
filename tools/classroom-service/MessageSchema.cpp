/*
 * Checks the data of one message against a table that lists, for its type, the known keys with
 * their JSON kinds and whether they must be there. problem() looks up the fields and problemIn()
 * walks them, going through problemInValue() and problemInList() back into itself for nested
 * objects. The first misfit ends the walk and comes back as a text with its path, such as
 * "shapes"[2]."x" for the third element of a list. The tables are constants, so nothing is
 * remembered from one message to the next.
 */
#include "MessageSchema.h"

#include "MessageType.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

#include <limits>

namespace nvclass::service {

namespace {

// Each kind needs its own case in problemInValue(): a value of a kind without one would pass,
// since that function ends by returning an empty text.
enum class Kind
{
    Text,
    Int, // a number the clients cut to an int: it must fit one
    Time, // milliseconds, a number or a numeric text, read as 64 bits
    Flag,
    AliveFlag, // the speaking state travels as "true"/"false" and is read as a bool
    SizeText, // "<width>x<height>" in pixels, or empty
    TextList,
    Object,
    ObjectList,
};

// The tables fill these members in order, so a third value of true makes a key required. An Object
// or ObjectList must have its inner list set, because it is dereferenced without a check.
struct Field
{
    QString key;
    Kind kind;
    bool required = false;
    const QList<Field>* inner = nullptr; // the fields of an Object or of each ObjectList element
    int maxElements = 0; // of an ObjectList; 0: no limit
};
using Fields = QList<Field>;

bool isInt(const QJsonValue& value)
{
    const double number = value.toDouble();
    return value.isDouble() && number > double(std::numeric_limits<int>::min()) - 1.0
        && number < double(std::numeric_limits<int>::max()) + 1.0;
}

// A text passes when all of it reads as a 64-bit number, so "12a" and an empty text fail. A value
// that is no text reads as an empty one and is left to the number test.
bool isTime(const QJsonValue& value)
{
    bool numeric = false;
    value.toString().toLongLong(&numeric);
    // Doubles of this size lie 1024 apart, so one close to the end of the 64-bit range could round
    // to a value outside it.
    const double limit = 9.0e18; // inside qint64 with room for rounding
    return numeric || (value.isDouble() && qAbs(value.toDouble()) < limit);
}

bool isSizeText(const QJsonValue& value)
{
    // Ten digits are as many as the largest int has, and they cannot overflow the 64-bit
    // conversion below. "1920x1080" passes; "3000000000x10" matches the pattern but fails the
    // limit.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,10})x(\\d{1,10})$"));
    if (!value.isString())
        return false;
    if (value.toString().isEmpty())
        return true;
    const QRegularExpressionMatch match = pattern.match(value.toString());
    const qint64 limit = std::numeric_limits<int>::max();
    return match.hasMatch() && match.captured(1).toLongLong() <= limit
        && match.captured(2).toLongLong() <= limit;
}

bool isTextList(const QJsonValue& value)
{
    const QJsonArray list = value.toArray();
    // An empty list passes. toArray() also gives an empty list for a value that is no array, which
    // is why isArray() is asked too.
    return value.isArray()
        && std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
}

// Declared ahead because problemInList() and problemInValue() call it for nested objects, and it
// calls problemInValue() in turn.
QString problemIn(const QJsonObject& object, const Fields& fields, const QString& path);

QString problemInList(const QJsonValue& value, const Field& field, const QString& path)
{
    if (!value.isArray())
        return path + QStringLiteral(" is not a list of objects");
    const QJsonArray list = value.toArray();
    // Counted before any element is looked at, so an oversized list is turned away without a walk
    // through it. A stroke of 20000 points passes and one of 20001 does not.
    if (field.maxElements > 0 && list.size() > field.maxElements)
        return path + QStringLiteral(" has more than %1 elements").arg(field.maxElements);
    for (int i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("%1[%2]").arg(path).arg(i);
        if (!list.at(i).isObject())
            return at + QStringLiteral(" is not an object");
        const QString problem = problemIn(list.at(i).toObject(), *field.inner, at);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

QString problemInValue(const QJsonValue& value, const Field& field, const QString& path)
{
    switch (field.kind) {
    case Kind::Text:
        return value.isString() ? QString() : path + QStringLiteral(" is not a text");
    case Kind::Int:
        return isInt(value) ? QString() : path + QStringLiteral(" is not a number in int range");
    case Kind::Time:
        return isTime(value) ? QString() : path + QStringLiteral(" is not a time");
    case Kind::Flag:
        return value.isBool() ? QString() : path + QStringLiteral(" is not true or false");
    case Kind::AliveFlag:
        // The two texts must match exactly: "True" or "1" is a misfit.
        return value.isBool() || value == QJsonValue(QStringLiteral("true"))
                || value == QJsonValue(QStringLiteral("false"))
            ? QString()
            : path + QStringLiteral(" is not true or false");
    case Kind::SizeText:
        return isSizeText(value) ? QString() : path + QStringLiteral(" is not a size in pixels");
    case Kind::TextList:
        return isTextList(value) ? QString() : path + QStringLiteral(" is not a list of texts");
    case Kind::Object:
        return value.isObject() ? problemIn(value.toObject(), *field.inner, path)
                                : path + QStringLiteral(" is not an object");
    case Kind::ObjectList:
        return problemInList(value, field, path);
    }
    return {};
}

QString problemIn(const QJsonObject& object, const Fields& fields, const QString& path)
{
    for (const Field& field : fields) {
        // The path grows on the way down: "content" at the top becomes "content"."slideUrl" one
        // level deeper.
        const QString at = path.isEmpty() ? QStringLiteral("\"%1\"").arg(field.key)
                                          : QStringLiteral("%1.\"%2\"").arg(path, field.key);
        const QJsonValue value = object.value(field.key);
        // Undefined means that the key is absent. A key that is there with a JSON null goes on to
        // the kind check and fails it, even when the field is optional.
        if (value.isUndefined()) {
            if (field.required)
                return at + QStringLiteral(" is missing");
            continue;
        }
        const QString problem = problemInValue(value, field, at);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// kShape keeps the address of this list, so it has to live as long as the program.
const Fields kPoint { { QStringLiteral("x"), Kind::Int }, { QStringLiteral("y"), Kind::Int } };

// A shape record of a new shape, as the readers take its keys whatever its kind.
const Fields kShape {
    { QStringLiteral("type"), Kind::Text, true },
    { QStringLiteral("whiteboardId"), Kind::Text, true },
    { QStringLiteral("shapeId"), Kind::Text },
    { QStringLiteral("color"), Kind::Text },
    { QStringLiteral("textColor"), Kind::Text },
    { QStringLiteral("thickness"), Kind::Int },
    { QStringLiteral("fontSize"), Kind::Int },
    { QStringLiteral("startX"), Kind::Int },
    { QStringLiteral("startY"), Kind::Int },
    { QStringLiteral("endX"), Kind::Int },
    { QStringLiteral("endY"), Kind::Int },
    { QStringLiteral("width"), Kind::Int },
    { QStringLiteral("height"), Kind::Int },
    { QStringLiteral("x"), Kind::Int },
    { QStringLiteral("y"), Kind::Int },
    { QStringLiteral("text"), Kind::Text },
    { QStringLiteral("points"), Kind::ObjectList, false, &kPoint, MessageSchema::kMaxStrokePoints },
};

// One moved text: the sender describes the whole text, and sends an empty
// object when it found no shape.
const Fields kMovedText {
    { QStringLiteral("shapeId"), Kind::Text },
    { QStringLiteral("whiteboardId"), Kind::Text },
    { QStringLiteral("x"), Kind::Int },
    { QStringLiteral("y"), Kind::Int },
    { QStringLiteral("text"), Kind::Text },
    { QStringLiteral("textColor"), Kind::Text },
    { QStringLiteral("fontSize"), Kind::Int },
    { QStringLiteral("type"), Kind::Text },
};

// A live picture is shown only with both addresses and a time; one kept
// without them would show as a broken picture in every joiner's history.
const Fields kChatPicture {
    { QStringLiteral("imageId"), Kind::Text },
    { QStringLiteral("slideUrl"), Kind::Text, true },
    { QStringLiteral("normalUrl"), Kind::Text, true },
    { QStringLiteral("mediumUrl"), Kind::Text },
    { QStringLiteral("slideSize"), Kind::SizeText },
    { QStringLiteral("mediumSize"), Kind::SizeText },
    { QStringLiteral("normalSize"), Kind::SizeText },
    { QStringLiteral("timestamp"), Kind::Time, true },
};

// The lists from here to kUndoRedo each serve two or more rows of schema(), so a change to one
// changes the check of several message types.
const Fields kPage { { QStringLiteral("presentationId"), Kind::Text } };
const Fields kMedium { { QStringLiteral("mediaId"), Kind::Text } };
// The seek position must fit an int, while the timestamp may be a 64-bit number or a numeric text.
const Fields kMediaState { { QStringLiteral("mediaId"), Kind::Text },
    { QStringLiteral("seek"), Kind::Int }, { QStringLiteral("state"), Kind::Text },
    { QStringLiteral("timestamp"), Kind::Time } };
const Fields kRight { { QStringLiteral("userId"), Kind::Text },
    { QStringLiteral("privilege"), Kind::Text }, { QStringLiteral("enabled"), Kind::Flag } };
const Fields kUndoRedo { { QStringLiteral("whiteboardId"), Kind::Text },
    { QStringLiteral("shapeId"), Kind::Text } };

// Built at the first call, with copies of the lists above. That call must come after this file's
// constants are initialised: one from a static initialiser elsewhere could copy lists that are
// still empty.
const QHash<int, Fields>& schema()
{
    static const QHash<int, Fields> table {
        { MakeLike,
            { { QStringLiteral("likedUserId"), Kind::Text },
                { QStringLiteral("message"), Kind::Text } } },
        { UserLogout,
            { { QStringLiteral("type"), Kind::Text }, { QStringLiteral("userId"), Kind::Text } } },
        { UserStatus, { { QStringLiteral("userStatus"), Kind::Int } } },
        { RemoveUser, { { QStringLiteral("kickedUserId"), Kind::Text, true } } },
        { Right, kRight },
        { ChatRight, kRight },
        { Camera,
            { { QStringLiteral("name"), Kind::Text }, { QStringLiteral("value"), Kind::Text },
                { QStringLiteral("screenShare"), Kind::Flag } } },
        { Microphone, { { QStringLiteral("alive"), Kind::AliveFlag } } },
        { PushToTalk,
            { { QStringLiteral("controlledUserId"), Kind::Text },
                { QStringLiteral("type"), Kind::Text } } },
        { PageDelete, kPage },
        { PageTurn, kPage },
        { LaserPointer,
            { { QStringLiteral("cursorX"), Kind::Int }, { QStringLiteral("cursorY"), Kind::Int },
                { QStringLiteral("diameter"), Kind::Int },
                { QStringLiteral("presentationId"), Kind::Text } } },
        { Shape, kShape },
        { Undo, kUndoRedo },
        { Redo, kUndoRedo },
        { Reset, { { QStringLiteral("whiteboardId"), Kind::Text } } },
        { Eraser,
            { { QStringLiteral("whiteboardId"), Kind::Text },
                { QStringLiteral("shapesId"), Kind::TextList } } },
        { TextMove,
            { { QStringLiteral("whiteboardId"), Kind::Text },
                { QStringLiteral("shapes"), Kind::ObjectList, true, &kMovedText } } },
        { Chat,
            { { QStringLiteral("content"), Kind::Text, true },
                { QStringLiteral("destId"), Kind::Text }, { QStringLiteral("type"), Kind::Text },
                { QStringLiteral("timestamp"), Kind::Time } } },
        { ChatImage, { { QStringLiteral("content"), Kind::Object, true, &kChatPicture } } },
        { VideoSeek, kMediaState },
        { AudioSeek, kMediaState },
        { VideoDelete, kMedium },
        { AudioDelete, kMedium },
        { MediaSwitch, kMedium },
        { MediaClose, { { QStringLiteral("mediaId"), Kind::Text },
                          { QStringLiteral("mediaType"), Kind::Text } } },
    };
    return table;
}

// The readers build one of four kinds and pass over any other.
QString problemInShapeKind(const QJsonObject& data)
{
    static const QStringList kinds { QStringLiteral("line"), QStringLiteral("pencil"),
        QStringLiteral("rectangle"), QStringLiteral("text") };
    // Case counts, so "Line" is no kind.
    return kinds.contains(data.value(QStringLiteral("type")).toString())
        ? QString()
        : QStringLiteral("\"type\" is no shape kind");
}

} // namespace

QString MessageSchema::problem(int type, const QJsonObject& data)
{
    // A type without a row gets an empty field list, so its data passes unchecked.
    const QString problem = problemIn(data, schema().value(type), QString());
    // The kind is looked at once the fields fit, so "type" is known to be there and to be a text.
    if (problem.isEmpty() && type == Shape)
        return problemInShapeKind(data);
    return problem;
}

} // namespace nvclass::service
