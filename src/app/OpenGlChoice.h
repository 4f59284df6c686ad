#pragma once

// Every window of the client is drawn by Qt's raster engine; none uses
// OpenGL. Unless told otherwise, Qt on X sets up OpenGL with the first
// window all the same, loading the GL driver (on a machine without a GPU,
// Mesa's software renderer): most of the time before the login window.
// Qt reads the choice once, when it makes the first window, so the choice is
// made before it and taken back after it: the programs the client opens (a
// browser, the installer) must choose for themselves, as the user set them.
class OpenGlChoice
{
public:
    // Before the first window: leaves OpenGL out unless the user chose.
    void LeaveOutUnlessChosen();
    // After the first window: the environment is the user's again.
    void HandBack();

private:
    bool m_bLeftOut = false; // the choice is ours, not the user's
};
