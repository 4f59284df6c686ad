/*
 * Serves per-user settings from member values first and from the platform's stored defaults when a
 * member holds nothing yet. The setters write both places, so later reads in the same run see the
 * new value without going to the store. The user-guide codes skip the members and go to the store
 * directly.
 */
#include "core/AppNativeProperty.h"

#include "core/ClassroomTypes.h"
#include "platform/UserDefaults.h"

#include <QStandardPaths>

namespace {

// A stored flag as its number; a text that is no number counts as 0.
int storedNumber(const QByteArray& text)
{
    return QString::fromUtf8(text).toInt();
}

} // namespace

int AppNativeProperty::GetCurveOptimizeFlag()
{
    if (const int cached = m_dwCurveOptimizeFlag; cached != 0)
        return cached;
    const QByteArray text = MacGetCurveOptimizeFlag();
    int flag = text.isEmpty() ? 1 : storedNumber(text);
    // A stored 7 becomes 1, while 0 is returned as it is; as 0 also marks the member as unread,
    // the next call then reads the store again.
    if (flag > 2)
        flag = 1;
    m_dwCurveOptimizeFlag = flag;
    return flag;
}

void AppNativeProperty::SetCurveOptimizeFlag(int value)
{
    MacSetCurveOptimizeFlag(QByteArray::number(value));
    m_dwCurveOptimizeFlag = value;
}

int AppNativeProperty::GetLogDebugFlag()
{
    if (const int cached = m_dwLogDebugFlag; cached != 0)
        return cached;
    const QByteArray text = MacGetLogDebugFlag();
    int flag = text.isEmpty() ? 2 : storedNumber(text);
    // An absent, zero, unreadable or too large value ends as 2, so logging stays off unless it was
    // switched on.
    if (flag == 0 || flag > 2)
        flag = 2;
    m_dwLogDebugFlag = flag;
    return flag;
}

void AppNativeProperty::SetLogDebugFlag(int value)
{
    MacSetLogDebugFlag(QByteArray::number(value));
    m_dwLogDebugFlag = value;
}

QString AppNativeProperty::GetAudioRecordPath() const
{
    // One copy serves both the test and the return, so another thread's change cannot come between
    // them.
    const QString chosen = m_strAudioRecordPath;
    if (!chosen.isEmpty())
        return chosen;
    const QString stored = QString::fromUtf8(MacGetAudioRecordPath());
    if (!stored.isEmpty())
        return stored;
    return m_strDataPath;
}

void AppNativeProperty::SetAudioRecordPath(const QString& path)
{
    m_strAudioRecordPath = path;
    MacSetAudioRecordPath(path.toUtf8());
}

int AppNativeProperty::GetUserGuideCode(int ownRoleCode)
{
    // RoleUnknown is 0 and so falls on the teaching side too.
    const int code
        = ownRoleCode < RoleStudent ? MacGetTeaUserGuideCode() : MacGetStuUserGuideCode();
    return code > 0 ? code : 0;
}

void AppNativeProperty::SetUserGuideCode(int ownRoleCode, int code)
{
    if (ownRoleCode < RoleStudent)
        MacSetTeaUserGuideCode(code);
    else
        MacSetStuUserGuideCode(code);
}

QString AppNativeProperty::GetDocumentsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}
