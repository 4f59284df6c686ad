/*
 * Sets QT_XCB_GL_INTEGRATION to none when the variable is unset, and later removes it only if it
 * was set here.
 */
#include "app/OpenGlChoice.h"

#include <QByteArray>

namespace {
const char* const kVariable = "QT_XCB_GL_INTEGRATION";
}

void OpenGlChoice::LeaveOutUnlessChosen()
{
    if (qEnvironmentVariableIsSet(kVariable))
        return;
    qputenv(kVariable, QByteArrayLiteral("none"));
    m_bLeftOut = true;
}

void OpenGlChoice::HandBack()
{
    if (m_bLeftOut)
        qunsetenv(kVariable);
    // A second call then finds nothing to remove.
    m_bLeftOut = false;
}
