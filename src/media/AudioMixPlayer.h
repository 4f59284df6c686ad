#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class Slider;

// The bar of an accompaniment file played into the lesson through the
// engine's audio mixing: play/pause, the progress with the elapsed and total
// time, the volume, close, and a collapse button, so the bar can be tucked
// into a corner while the lesson goes on. Nothing is heard before the user
// presses play: the file is opened paused. The board area owns the bar.
class AudioMixPlayer : public QWidget
{
    Q_OBJECT

public:
    // The strip along the area's top that the bar takes, in either mode.
    static constexpr int kHeight = 45;

    // `area` is the widget the bar lies along the top of (its parent).
    AudioMixPlayer(const QString& filePath, QWidget* area);

    // Expanded along the area's top edge, compact in its top right corner:
    // the board's tools keep the bottom and the left edge to themselves.
    void PlaceInArea();

    QString FilePath() const { return m_strFilePath; }
    void SetFilePath(const QString& path) { m_strFilePath = path; }
    // 1 expanded, 2 compact.
    int LayoutMode() const { return m_dwLayoutMode; }
    bool IsPlaying() const { return m_bPlaying; }
    // In milliseconds; negative while the engine does not know it.
    int Duration() const { return m_dwDuration; }
    void setDuration(int ms);

    QLabel* TimeLabel() const { return m_pTime; }
    Slider* ProgressSlider() const { return m_pProgress; }
    Slider* VolumeSlider() const { return m_pVolume; }
    QPushButton* PlayButton() const { return m_pPlay; }
    QPushButton* CloseButton() const { return m_pClose; }
    QPushButton* ShrinkButton() const { return m_pShrink; }
    QLabel* VolumeIcon() const { return m_pVolumeIcon; }

    // "mm:ss" with the minutes counted on past the hour.
    static QString ClockText(int ms);

public slots:
    // The engine's own play and pause reports: the bar follows its buttons
    // instead, so they change nothing.
    void OnPlay();
    void OnPaused();
    void seek(int seconds);
    void seek();
    void togglePlayPause();
    void setVolume(int volume);
    void initPlayer();
    void getPos();
    void stop();

private:
    void setupUi();
    void ToggleLayout();
    void ApplyExpandedLayout();
    void ApplyCompactLayout();
    void ClearLayouts();
    void ShowTime(int positionMs);
    void StylePlayButton();
    void StyleShrinkButton();

    bool m_bPlaying = false;
    int m_dwDuration = 0;
    int m_dwLastSeek = 0;
    int m_dwLayoutMode = 1;
    QString m_strFilePath;
    QTimer m_poll;
    QWidget* m_pArea;
    QWidget* m_pStrip = nullptr;
    QLabel* m_pTime = nullptr;
    Slider* m_pProgress = nullptr;
    Slider* m_pVolume = nullptr;
    QLabel* m_pVolumeIcon = nullptr;
    QPushButton* m_pPlay = nullptr;
    QPushButton* m_pClose = nullptr;
    QPushButton* m_pShrink = nullptr;
    QHBoxLayout* m_pStripLayout = nullptr;
    QVBoxLayout* m_pColumn = nullptr;
    QHBoxLayout* m_pButtonRow = nullptr;
};
