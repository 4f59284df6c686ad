#pragma once

#include <QString>

#include <functional>

// What the client hands to the desktop to show: web pages (WebLink), a chat
// picture in the picture viewer, the recording folder in the file manager,
// the downloaded installer. Each failure is logged and told to the user:
// core has no widgets, so the window installs the one that tells.
namespace DesktopOpen {

enum class Failure
{
    PageNotOpened, // no browser took a web page
    PictureNotReady, // the picture is not (yet) a readable file here
    PictureNotOpened, // no viewer took a picture
    FolderNotOpened, // the folder is missing or no file manager took it
};

// Opens a local file or folder with the desktop's handler for it. False,
// with a log line, when it is not there or the desktop opened nothing;
// the caller says which failure to tell.
bool LocalPath(const QString& path);

// Tells the user through the handler the window installed (without one,
// only the log has it).
void Tell(Failure failure);
// An empty function removes the handler.
void SetFailureHandler(std::function<void(Failure)> handler);

} // namespace DesktopOpen
