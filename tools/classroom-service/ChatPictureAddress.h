#pragma once

#include <QJsonObject>
#include <QString>

namespace nvclass::service {

class ServiceUrls;

// The addresses of a chat picture (message 386) are fetched by every
// participant's client, and replayed from the history to everyone who
// enters later: they must name a picture this service serves, never a
// local file, another scheme or another host.
namespace ChatPictureAddress {

// Empty when every address in the picture's "content" is one of this
// service's chat pictures; otherwise what is wrong.
QString problem(const QJsonObject& data, const ServiceUrls& urls);

} // namespace ChatPictureAddress

} // namespace nvclass::service
