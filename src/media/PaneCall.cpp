/*
 * Calls a pane's member by name through Qt's meta-object system.
 */
#include "media/PaneCall.h"

#include <QDebug>
#include <QMetaObject>

bool CallPaneMember(
    Nexus::Pane pane, const char* member, QGenericArgument argument, QGenericArgument second)
{
    QObject* object = Nexus::GetPane(pane);
    if (!object)
        return false;
    // Direct: the member has finished, in the caller's thread, when this returns.
    if (QMetaObject::invokeMethod(object, member, Qt::DirectConnection, argument, second))
        return true;
    qWarning() << "pane" << Nexus::PaneName(pane) << "does not answer" << member;
    return false;
}
