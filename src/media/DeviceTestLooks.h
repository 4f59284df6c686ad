#pragma once

#include <QString>

// The device check's style sheets that both its form and its steps set.
namespace DeviceTestLooks {

inline const char kPrimary[]
    = "QPushButton{border:0px;color:#ffffff;font:16px Microsoft YaHei;background-color:#FD2D2D;"
      "border-radius:4px;}QPushButton::hover{border:0px;color:#ffffff;font:16px Microsoft YaHei;"
      "background-color:#ff8084;border-radius:4px;}";
inline const char kSecondary[]
    = "QPushButton{color:#000000;font:16px Microsoft YaHei;background-color:#ffffff;"
      "border:1px solid #c5c5c5;border-radius:4px;}QPushButton::hover{color:#ffffff;"
      "font:16px Microsoft YaHei;background-color:#ff8084;border:1px solid #c5c5c5;"
      "border-radius:4px;}";
inline const char kCheck[]
    = "QPushButton{border:0px;border-radius: 4px;color:#ffffff;font:16px Microsoft YaHei;"
      "background-color: #fd2d2d;}QPushButton::hover{border:0px;border-radius: 4px;"
      "color:#ffffff;font:16px Microsoft YaHei;background-color: #ff8084;}";
inline const char kChecking[]
    = "QPushButton{border:0px;border-radius: 4px;color:#ffffff;font:16px Microsoft YaHei;"
      "background-color: #50bb10;}";

// A button showing `file` of the image folder `folder` ("x1", "x1.5", ...).
inline QString Image(const QString& folder, const char* file)
{
    return QStringLiteral("QPushButton{image: url(:resource/avtest/%1/%2);border:0px;}")
        .arg(folder, QLatin1String(file));
}

} // namespace DeviceTestLooks
