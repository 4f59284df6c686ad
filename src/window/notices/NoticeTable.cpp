/*
 * Decides how each known notice code looks and what it says, in one constant table that FindNotice
 * searches from the top. The notice window picks banner or card by the look and shows the text as
 * UTF-8. A quiet code has a row with the look None and an empty text, so it is found and shown as
 * nothing, while a code without a row is not found at all. Adding a notice takes a new row here;
 * the order of the rows matters only if two share a code.
 */
#include "window/notices/NoticeTable.h"

namespace {

// The texts are shown exactly as written, their commas partly ASCII and
// partly full-width.
const NoticeEntry kNotices[] = {
    { NoticeMicrophoneGranted, NoticeLook::Blue, "老师打开了您的麦克风权限,您可以按键说话" },
    { NoticeMicrophoneRevoked, NoticeLook::Yellow, "老师关闭了您的麦克风权限" },
    { NoticeCameraGranted, NoticeLook::Blue, "老师打开了您的摄像头权限,您可以开启视频" },
    { NoticeCameraRevoked, NoticeLook::Yellow, "老师关闭了您的视频权限" },
    { NoticeChatGranted, NoticeLook::Blue, "老师打开了您的文字聊天权限" },
    { NoticeChatRevoked, NoticeLook::Yellow, "老师关闭了您的说话权限" },
    { NoticeWhiteboardGranted, NoticeLook::Blue, "老师打开了您的白板权限,您可以写写画画" },
    { NoticeWhiteboardRevoked, NoticeLook::Yellow, "老师收回了您的白板权限" },
    { NoticeRemoved, NoticeLook::Dialog, "您已被请出教室,请保持课堂秩序哦~" },
    { NoticeConnectionBroken, NoticeLook::Yellow, "网络连接断了,请刷新或者退出重进" },
    { NoticeEnteredElsewhere, NoticeLook::Dialog, "您已重复进入,自动退出当前教室~" },
    { NoticeSendFailed, NoticeLook::Yellow, "网络异常,自动刷新中,多次出现可退出重进" },
    { NoticeQuiet4096, NoticeLook::None, "" },
    { NoticeQuiet8192, NoticeLook::None, "" },
    { NoticeQuiet16384, NoticeLook::None, "" },
    { NoticeReportFailed, NoticeLook::Yellow, "课件报错上传失败" },
    { NoticeReportSent, NoticeLook::Blue, "课件报错上传成功" },
    { NoticeAlreadySharing, NoticeLook::Yellow, "已进行屏幕分享，无法再次分享" },
    { NoticeMediaKeyRefused, NoticeLook::Yellow, "音视频服务拒绝了本课的密钥,请刷新或者退出重进" },
    { NoticeRecordingFailed, NoticeLook::Yellow, "录音未能开始,请检查录音文件夹" },
    { NoticeNoSupportAccount, NoticeLook::Yellow, "本客户端未设置在线技术支持,暂时无法联系" },
    { NoticeNoBrowser, NoticeLook::Yellow, "未能打开网页,请检查系统的默认浏览器" },
    { NoticePictureNotReady, NoticeLook::Yellow, "图片尚未下载完成或无法读取,暂时无法打开" },
    { NoticePictureNotOpened, NoticeLook::Yellow, "未能打开图片,请检查系统的图片查看器" },
    { NoticeFolderNotOpened, NoticeLook::Yellow, "未能打开录音文件夹,请检查该文件夹是否还在" },
    { NoticeMediaLost, NoticeLook::Yellow, "音视频连接断了,正在自动重新连接..." },
    { NoticeDevicesWorking, NoticeLook::Blue, "恭喜您设备恢复正常" },
    { NoticeDeviceCheckInvitation, NoticeLook::Dialog,
        "终于等到您,为了保证上课正常<br>咱们一起做个设备检测呗~" },
    { NoticeUploadStarted, NoticeLook::Blue, "课件上传中,请稍侯..." },
    { NoticeUploadFailed, NoticeLook::Yellow, "您有课件上传失败,请检查重传..." },
    { NoticeUploadDone, NoticeLook::Blue, "课件上传成功" },
    { NoticeOneLikePerLesson, NoticeLook::Yellow, "目前每个学生每节课只能送一个赞哦~" },
    { NoticeOnlyStudentsLike, NoticeLook::Yellow, "目前只有学生才可以点赞哦~" },
    { NoticeMarksFull, NoticeLook::Yellow, "您的本节课标记已达上限50个哦~" },
    { NoticeMarksTooOften, NoticeLook::Yellow, "不要过度频繁地标记哦~" },
    { NoticeMarkSet, NoticeLook::Blue, "标记成功,可在右侧标记栏查看" },
    { NoticeLessonEnding, NoticeLook::Yellow, "已达下课时间，课堂将于1小时后关闭~" },
    { NoticeLessonClosing, NoticeLook::Yellow, "警报警报，课堂将于半小时后销毁~" },
    { NoticeNoChatRight, NoticeLook::Yellow, "当前角色没有该权限" },
};

} // namespace

// The pointer refers to a row of the constant table, so it stays valid for the whole run and the
// caller must not free it.
const NoticeEntry* FindNotice(int code)
{
    // A plain scan from the first row, so the first match wins if a code appears twice.
    for (const NoticeEntry& entry : kNotices) {
        if (entry.code == code)
            return &entry;
    }
    // Callers have to check for this before reading the look or the text.
    return nullptr;
}
