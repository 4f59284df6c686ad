#pragma once

#include <QString>

// Picture files the chat hands on (to the system's viewer, or as a pasted
// picture) must really be pictures: a peer chooses the names of received
// pictures, and a file of another kind would be opened by whatever program
// the desktop has for it.
namespace PictureFile {

// An existing file with a picture suffix whose contents decode as a picture.
bool IsPicture(const QString& path);

} // namespace PictureFile
