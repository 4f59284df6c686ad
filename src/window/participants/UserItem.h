#pragma once

#include "core/UserInfo.h"

#include <QLabel>

class DPIWidget4RoundPixmapV2;
class QMenu;
class QPushButton;
class QTreeWidgetItem;
class QtMaterialBadge;
class QtMaterialCircularProgress;

// One participant's row in the participant list: the round avatar (dark
// while the camera is open), the name, the presence badge, the camera badge,
// a ring that turns while the participant speaks (made when first needed)
// and, in the wide column, icons for the rights the participant lacks or
// holds. The teaching side sees the participant's devices in a tooltip and
// opens the rights popup with a right click; the own row chooses its
// presence. The row itself stays hidden: the list draws it into its cell
// and hands it the pointer's presses and hovers (ParticipantRowDelegate).
class UserItem : public QLabel
{
    Q_OBJECT

public:
    explicit UserItem(QWidget* parent = nullptr);

    void SetUser(const UserInfo& user);
    int Uid() const { return m_dwUid; }
    QString HeadPath() const { return m_strHeadPath; }
    QTreeWidgetItem* TreeItem() const { return m_pTreeItem; }
    void SetTreeItem(QTreeWidgetItem* item) { m_pTreeItem = item; }
    int Mode() const { return m_dwMode; }
    // Renders the row for the column's display mode (ClassroomGeometry).
    void UpdateUI(int mode);

    // What the row shows, for its owner and its tests. The camera badge
    // and the rights icons are made hidden when first asked for: most rows
    // never show them.
    DPIWidget4RoundPixmapV2* Avatar() const { return m_pAvatar; }
    QtMaterialBadge* PresenceBadge() const { return m_pPresenceBadge; }
    QtMaterialBadge* CameraBadge();
    QLabel* NameLabel() const { return m_pName; }
    QPushButton* MicIcon() { return Icon(m_pMicIcon); }
    QPushButton* CameraIcon() { return Icon(m_pCameraIcon); }
    QPushButton* WhiteboardIcon() { return Icon(m_pWhiteboardIcon); }
    QMenu* PresenceMenu() const { return m_pPresenceMenu; }
    int PresenceState() const { return m_dwPresence; }
    bool IsSpeakingShown() const { return m_bSpeakingShown; }

signals:
    void AuthStateChanged(int permission, int actionStatus);
    // What the row shows may have changed: the list draws it again.
    void LookChanged();
    // A right click asks the teaching side's rights popup for this participant.
    void PermissionMenuRequested(const UserInfoPtr& user, UserItem* row);

public slots:
    void OnDownloadFinished();
    void OnAuthStateChanged(int permission, int actionStatus, bool show = true);
    void OnUserStateChanged(int state);
    void OnDeviceInfoUpdate(const UserInfoPtr& user);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool IsOwnRow() const;
    static bool OwnRoleIsTeaching();
    UserInfoPtr Record() const;
    void SetNameColour(const QColor& colour);
    void BuildPresenceMenu();
    void ShowName(int available);
    void FitNameBefore(int right);
    void LayoutWide();
    void LayoutNarrow();
    void ApplyRecord();
    void ShowCamera(bool held, int actionStatus, int* slot, bool show);
    void ShowCameraOn(bool on);
    void ShowMicrophone(bool held, int actionStatus, int* slot, bool show);
    void ShowWhiteboard(bool held, int* slot, bool show);
    QPushButton* Icon(QPushButton*& icon);
    void HideIcon(QPushButton* icon);
    void PlaceIcon(QPushButton* icon, const QString& image, int* slot, bool show);
    QtMaterialCircularProgress* Ring();
    void PlaceRing();
    void SetSpeaking(bool speaking);
    bool ShowDeviceTooltip(QObject* watched);

    int m_dwUid = 0;
    bool m_bAvatarLoaded = false;
    int m_dwMode = 0; // 0 until rendered once
    int m_dwPresence = 1;
    int m_dwNameSpace = -1; // the width the name was last elided to
    bool m_bSpeakingShown = false;
    bool m_bRendered = false;
    QString m_strHeadPath;
    QString m_strUserName;
    DPIWidget4RoundPixmapV2* m_pAvatar;
    QtMaterialCircularProgress* m_pRing = nullptr;
    QtMaterialBadge* m_pPresenceBadge;
    QtMaterialBadge* m_pCameraBadge = nullptr;
    QLabel* m_pName;
    QPushButton* m_pMicIcon = nullptr;
    QPushButton* m_pCameraIcon = nullptr;
    QPushButton* m_pWhiteboardIcon = nullptr;
    QTreeWidgetItem* m_pTreeItem = nullptr;
    QMenu* m_pPresenceMenu = nullptr;
};
