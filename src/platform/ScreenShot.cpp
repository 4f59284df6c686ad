#include "platform/ScreenShot.h"

#include "platform/ScreenCaptureOverlay.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>

namespace {

ScreenShotCallback g_screenShotSend = nullptr;
ScreenShotCallback g_courseReportSend = nullptr;
QPointer<ScreenCaptureOverlay> g_overlay;

QString captureFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation)
        + QStringLiteral("/nvclass-screenshots");
    QDir().mkpath(folder);
    return folder;
}

// Saves the capture as a new PNG file and returns its path; empty on failure.
QString saveCapture(const QImage& image)
{
    const QString path
        = QStringLiteral("%1/screenshot-%2.png")
              .arg(captureFolder(),
                  QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
    if (!image.save(path, "PNG")) {
        qWarning() << "ScreenShot: cannot save the capture to" << path;
        return QString();
    }
    return path;
}

// A course report's description follows its path after "|@=".
void deliver(int target, const QImage& image, const QString& description = QString())
{
    const QString path = saveCapture(image);
    ScreenShotCallback callback = target == 1 ? g_courseReportSend : g_screenShotSend;
    if (path.isEmpty() || !callback)
        return;
    const QString text
        = description.isEmpty() ? path : path + QStringLiteral("|@=") + description;
    callback(text.toUtf8().constData());
}

// Without a screen to grab (a headless session) the user picks a picture
// file instead; it is re-saved as PNG so every delivery is the same kind.
void pickFileInstead(int target)
{
    const QString file = QFileDialog::getOpenFileName(nullptr, QStringLiteral("选择图片"),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    const QImage image(file);
    if (image.isNull()) {
        qWarning() << "ScreenShot: not a readable picture:" << file;
        return;
    }
    deliver(target, image);
}

QPixmap grabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->grabWindow(0) : QPixmap();
}

} // namespace

int SetScreenShotSend(ScreenShotCallback callback)
{
    g_screenShotSend = callback;
    return 0;
}

int SetCourseReportSend(ScreenShotCallback callback)
{
    g_courseReportSend = callback;
    return 0;
}

int OpenScreenShot(int mode, int target)
{
    qDebug() << "into OpenScreenShot, mode:" << mode << ",target:" << target;
    // A closed tool waits for its deferred deletion: it is not the one open.
    if (g_overlay && g_overlay->isVisible()) {
        g_overlay->raise();
        g_overlay->activateWindow();
        return 0;
    }
    const QPixmap screen = grabScreen();
    if (screen.isNull()) {
        pickFileInstead(target);
        return 0;
    }
    g_overlay = new ScreenCaptureOverlay(screen,
        target == 1 ? ScreenCaptureOverlay::Purpose::CourseReport
                    : ScreenCaptureOverlay::Purpose::Chat);
    QObject::connect(g_overlay, &ScreenCaptureOverlay::Captured,
        [target](const QPixmap& region, const QString& description) {
            deliver(target, region.toImage(), description);
        });
    g_overlay->move(QGuiApplication::primaryScreen()->geometry().topLeft());
    g_overlay->show();
    g_overlay->activateWindow();
    return 0;
}

void DestoryScreenShot()
{
    if (g_overlay)
        g_overlay->close();
}
