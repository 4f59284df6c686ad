/*
 * Shows a bar that plays one audio file through the Player pane's audio mixing; it makes no sound
 * itself. The constructor starts the file muted and paused, and initPlayer() later reads the
 * length and sets the volume. While m_poll runs, getPos() moves the clock and slider and calls
 * stop() at the end of the file. Stopping m_poll also tells togglePlayPause() that the next play
 * must start the file anew instead of resuming it. The bar has an expanded and a compact layout
 * built from the same widgets.
 */
#include "media/AudioMixPlayer.h"

#include "app/Nexus.h"
#include "core/Timings.h"
#include "media/Player.h"
#include "media/Slider.h"
#include "window/MiddleArea.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBarHeight = AudioMixPlayer::kHeight;
constexpr int kCompactWidth = 120;
// The end of the file counts as reached this close to it.
constexpr int kEndMarginMs = 500;

const QString kImages = QStringLiteral(":/resource/audioQtAvPlayer/x1.5/");
const QString kSliderStyle = QStringLiteral(
    "QSlider::groove:horizontal {border: 0px solid rgba(92,86,82,0);background: rgb(69,69,71);"
    "height: 4px;border-radius: 2px;}QSlider::sub-page:horizontal {background:rgb(250,99,78);"
    "border: 2px solid rgb(250,99,78);height: 4px;border-radius: 2px;}"
    "QSlider::add-page:horizontal {background: rgb(195,195,195);border: 0px solid rgb(69,69,71);"
    "height: 2px;border-radius: 1px;}QSlider::handle:horizontal {background:rgb(250,99,78);"
    "border: 1px solid rgb(250,99,78);width: 10px;margin : -4px 0px -4px 0px;"
    "border-radius: 6px;}");

// Both images are filled in by one arg() call. The "0%)" in the rule is no place mark, as no digit
// follows the percent sign.
QString ImageStyle(const QString& image, const QString& hover)
{
    return QStringLiteral("QPushButton{image: url(%1);background:rgba(212,212,212,0%);border:0px;}"
                          "QPushButton::hover{image: url(%2);background:rgba(244,244,244,0);"
                          "border:0px;}")
        .arg(kImages + image, kImages + hover);
}

QPushButton* ImageButton(QWidget* parent, const QSize& size)
{
    auto* button = new QPushButton(parent);
    button->setFixedSize(size);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Looked up for each use and not kept, so a pane that is absent or of another type gives null,
// which the callers check.
Player* ThePlayer()
{
    auto* player = qobject_cast<Player*>(Nexus::GetPane(Nexus::Pane::Player));
    if (!player)
        qDebug() << "AudioMixPlayer: no video pane to mix through";
    return player;
}

} // namespace

AudioMixPlayer::AudioMixPlayer(const QString& filePath, QWidget* area)
    : QWidget(area)
    , m_strFilePath(filePath)
    , m_poll(this)
    , m_pArea(area)
{
    // Starts both timers, but they fire only from the event loop, so getPos() and initPlayer()
    // cannot run before the file is started below.
    setupUi();
    // Opened paused and silent: the class hears the file only once the
    // user presses play. The volume comes back with the file's length.
    if (Player* player = ThePlayer()) {
        player->AdjustAudioMixingVolume(0);
        player->StartAudioMixing(m_strFilePath);
        player->PauseAudioMixing();
    }
}

// Minutes and seconds without hours: 754321 ms gives "12:34" and 3725000 ms gives "62:05". A
// negative time, such as a length not yet known, gives "00:00".
QString AudioMixPlayer::ClockText(int ms)
{
    const int seconds = qMax(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void AudioMixPlayer::setupUi()
{
    auto* main = new QVBoxLayout(this);
    main->setSpacing(0);
    main->setContentsMargins(0, 0, 0, 0);
    m_pStrip = new QWidget(this);
    m_pStrip->setObjectName(QStringLiteral("PLAYER_CONTROL"));
    m_pStrip->setStyleSheet(QStringLiteral("#PLAYER_CONTROL{background:rgb(235,235,237);border:0px "
                                           "solid white;color:rgb(159,159,160);font: 12px "
                                           "Microsoft YaHei;}"));
    m_pStrip->setAttribute(Qt::WA_StyledBackground);
    m_pStrip->setMaximumHeight(kBarHeight);
    m_pProgress = new Slider(m_pStrip);
    m_pProgress->setStyleSheet(kSliderStyle);
    // No seeking before the length is known: setDuration() enables the slider once it has a range.
    m_pProgress->setEnabled(false);
    m_pProgress->setTracking(true);
    m_pProgress->setMinimum(0);
    m_pTime = new QLabel(m_pStrip);
    m_pTime->setStyleSheet(QStringLiteral("color:rgb(138,138,139);font: 12px Microsoft YaHei;"));
    m_pTime->setContentsMargins(4, 2, 4, 2);
    ShowTime(0);
    m_pPlay = ImageButton(m_pStrip, QSize(20, 20));
    m_pClose = ImageButton(m_pStrip, QSize(12, 12));
    m_pClose->setStyleSheet(
        ImageStyle(QStringLiteral("close.png"), QStringLiteral("close_hover.png")));
    m_pShrink = ImageButton(m_pStrip, QSize(12, 12));
    m_pVolumeIcon = new QLabel(m_pStrip);
    m_pVolumeIcon->setFixedSize(20, 15);
    m_pVolumeIcon->setStyleSheet(
        QStringLiteral("image: url(:resource/audioQtAvPlayer/x1.5/volum.png);border:0px;"));
    m_pVolume = new Slider(m_pStrip);
    m_pVolume->setStyleSheet(kSliderStyle);
    m_pVolume->setRange(0, 100);
    m_pVolume->setMaximumWidth(88);
    // Set before valueChanged is connected, so this does not reach the engine; initPlayer() sends
    // the value later.
    m_pVolume->setValue(100);
    StylePlayButton();
    m_poll.start(Timings::Instance().audioBarPollMs.load());
    main->addWidget(m_pStrip);
    connect(&m_poll, &QTimer::timeout, this, &AudioMixPlayer::getPos);
    // The bar does not delete itself: the middle area removes it. Without that pane the close
    // button is not connected.
    if (auto* middle = qobject_cast<MiddleArea*>(Nexus::GetPane(Nexus::Pane::MiddleArea)))
        connect(m_pClose, &QPushButton::clicked, middle, &MiddleArea::OnDestroyAudioMixPlayer);
    connect(m_pShrink, &QPushButton::clicked, this, &AudioMixPlayer::ToggleLayout);
    connect(m_pVolume, &QSlider::valueChanged, this, &AudioMixPlayer::setVolume);
    connect(m_pPlay, &QPushButton::clicked, this, &AudioMixPlayer::togglePlayPause);
    // sliderPressed carries no value, so it goes to the seek() that reads the slider; sliderMoved
    // brings its own.
    connect(m_pProgress, &QSlider::sliderPressed, this, qOverload<>(&AudioMixPlayer::seek));
    connect(m_pProgress, &QSlider::sliderMoved, this, qOverload<int>(&AudioMixPlayer::seek));
    // With this object as the context, the call is dropped if the bar is destroyed before the
    // delay is over.
    QTimer::singleShot(
        Timings::Instance().audioBarStartMs.load(), this, &AudioMixPlayer::initPlayer);
    ApplyExpandedLayout();
}

void AudioMixPlayer::StylePlayButton()
{
    const QString image = m_bPlaying ? QStringLiteral("play.png") : QStringLiteral("pause.png");
    m_pPlay->setStyleSheet(ImageStyle(image, image));
}

// Mode 1 is the expanded strip, whose button offers to shrink it; in the other mode it offers to
// expand.
void AudioMixPlayer::StyleShrinkButton()
{
    const QString name = m_dwLayoutMode == 1 ? QStringLiteral("shrink") : QStringLiteral("expan");
    m_pShrink->setStyleSheet(
        ImageStyle(name + QStringLiteral(".png"), name + QStringLiteral("_hover.png")));
}

// The strip's layouts are made anew for each mode; the widgets stay.
void AudioMixPlayer::ClearLayouts()
{
    // A widget takes a new layout only once the old one is gone. Nested layouts go with their
    // parent, while the widgets belong to the strip and survive. On the first call there is no
    // layout, and deleting null does nothing.
    delete m_pStrip->layout();
}

// The expanded bar covers the area's full width, the compact one sits at its right edge: in an
// area 800 wide it starts at x 680. Without an area the bar's own width is used.
void AudioMixPlayer::PlaceInArea()
{
    const int areaWidth = m_pArea ? m_pArea->width() : width();
    if (m_dwLayoutMode == 1)
        setGeometry(0, 0, areaWidth, kBarHeight);
    else
        setGeometry(areaWidth - kCompactWidth, 0, kCompactWidth, kBarHeight);
}

void AudioMixPlayer::ApplyExpandedLayout()
{
    // The limit is changed before the bar is placed, since setGeometry() keeps to the maximum
    // size: coming from the compact mode, the bar would otherwise stay 120 wide.
    setMaximumSize(10000, kBarHeight);
    PlaceInArea();
    m_pProgress->show();
    m_pVolume->show();
    m_pVolumeIcon->show();
    ClearLayouts();
    auto* strip = new QHBoxLayout(m_pStrip);
    strip->setSpacing(10);
    strip->setContentsMargins(10, 10, 10, 5);
    strip->addWidget(m_pPlay);
    strip->addSpacing(10);
    strip->addWidget(m_pProgress);
    strip->addWidget(m_pTime);
    strip->addWidget(m_pVolumeIcon);
    strip->addWidget(m_pVolume);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(7, 5, 7, 30);
    buttons->setSpacing(5);
    buttons->addWidget(m_pShrink);
    buttons->addSpacing(m_pShrink->width() + 3);
    buttons->addWidget(m_pClose);
    buttons->addSpacing(5);
    auto* column = new QVBoxLayout;
    column->addLayout(buttons);
    strip->addLayout(column);
    StyleShrinkButton();
}

// Leaves only the play button, the two small buttons and, below those, the time. The sliders are
// hidden, not deleted, so they keep their values for the expanded mode.
void AudioMixPlayer::ApplyCompactLayout()
{
    setMaximumSize(kCompactWidth, kBarHeight);
    PlaceInArea();
    m_pProgress->hide();
    m_pVolume->hide();
    m_pVolumeIcon->hide();
    ClearLayouts();
    auto* strip = new QHBoxLayout(m_pStrip);
    strip->setSpacing(5);
    strip->setContentsMargins(10, 5, 0, 0);
    strip->addWidget(m_pPlay);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 4, 0);
    buttons->setSpacing(0);
    buttons->addWidget(m_pShrink);
    buttons->addWidget(m_pClose);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(buttons);
    column->addWidget(m_pTime);
    strip->addLayout(column);
    StyleShrinkButton();
}

void AudioMixPlayer::ToggleLayout()
{
    if (m_dwLayoutMode == 1) {
        // The mode is set before the layout is applied, because PlaceInArea() and
        // StyleShrinkButton() read it.
        m_dwLayoutMode = 2;
        ApplyCompactLayout();
    } else {
        m_dwLayoutMode = 1;
        ApplyExpandedLayout();
    }
}

void AudioMixPlayer::ShowTime(int positionMs)
{
    m_pTime->setText(ClockText(positionMs) + QLatin1Char('/') + ClockText(m_dwDuration));
}

void AudioMixPlayer::setDuration(int ms)
{
    qDebug() << "into AudioMixPlayer::setDuration, and time:" << ms;
    // A negative length is stored as well, which makes getPos() ask again.
    m_dwDuration = ms;
    ShowTime(0);
    if (ms >= 0) {
        // The slider counts whole seconds while the engine counts milliseconds: 185400 ms gives a
        // maximum of 185.
        m_pProgress->setMaximum(ms / 1000);
        m_pProgress->setEnabled(true);
    }
}

void AudioMixPlayer::initPlayer()
{
    if (Player* player = ThePlayer()) {
        setDuration(player->GetAudioMixingDuration());
        // Ends the silence set in the constructor. The slider is read now, so a volume the user
        // chose in the meantime counts.
        player->AdjustAudioMixingVolume(m_pVolume->value());
    }
}

void AudioMixPlayer::togglePlayPause()
{
    Player* player = ThePlayer();
    if (m_bPlaying) {
        qDebug() << "togglePlayPause is playing now";
        if (player)
            player->PauseAudioMixing();
        m_bPlaying = false;
    } else {
        qDebug() << "togglePlayPause is pause now";
        // An inactive poll means stop() has ended the mixing, so there is nothing to resume: the
        // file is started from its path again and polling with it. Otherwise it is only paused, as
        // after the constructor.
        if (!m_poll.isActive()) {
            qDebug() << "togglePlayPause is pause now, and begin second play";
            m_poll.start(Timings::Instance().audioBarPollMs.load());
            if (player)
                player->StartAudioMixing(m_strFilePath);
        } else if (player) {
            player->ResumeAudioMixing();
        }
        m_bPlaying = true;
    }
    StylePlayButton();
}

// A length the engine did not know yet is asked for again; the end is only
// looked for once the length is known.
void AudioMixPlayer::getPos()
{
    Player* player = ThePlayer();
    if (!m_poll.isActive() || !player)
        return;
    if (m_dwDuration < 0)
        setDuration(player->GetAudioMixingDuration());
    const int position = player->GetAudioMixingCurrentPosition();
    ShowTime(position);
    // Moving the slider from code does not seek: only sliderPressed and sliderMoved are connected,
    // and setValue() emits neither.
    m_pProgress->setValue(position / 1000);
    // A file of 185400 ms counts as ended from 184900 ms on. The margin is there because a poll
    // sees the position only now and then and could miss the exact end.
    if (m_dwDuration >= 0 && position >= m_dwDuration - kEndMarginMs) {
        qDebug() << "has goto the end";
        stop();
    }
}

void AudioMixPlayer::stop()
{
    qDebug() << "into AudioMixPlayer::stop";
    // The active poll shows that the mixing has not been stopped yet, so a second call only resets
    // the display. The poll must therefore be stopped after this check.
    if (m_poll.isActive()) {
        if (Player* player = ThePlayer())
            player->StopAudioMixing();
    }
    m_bPlaying = false;
    StylePlayButton();
    ShowTime(0);
    m_pProgress->setValue(0);
    m_poll.stop();
}

void AudioMixPlayer::setVolume(int volume)
{
    qDebug() << "into AudioMixPlayer::setVolume, and value:" << volume;
    if (Player* player = ThePlayer())
        player->AdjustAudioMixingVolume(volume);
}

void AudioMixPlayer::OnPlay() { }

void AudioMixPlayer::OnPaused() { }

// Takes slider units, so second 42 is sent as 42000 ms. The second is remembered even without a
// player, for the comparison in the overload below.
void AudioMixPlayer::seek(int seconds)
{
    qDebug() << "into  AudioMixPlayer::seek v2, and value" << seconds;
    if (Player* player = ThePlayer())
        player->SetAudioMixingPosition(seconds * 1000);
    m_dwLastSeek = seconds;
}

void AudioMixPlayer::seek()
{
    qDebug() << "into  AudioMixPlayer::seek v1";
    // A press at the second last sought sends nothing, so one position is not sent twice when both
    // slider signals report it.
    if (m_dwLastSeek != m_pProgress->value())
        seek(m_pProgress->value());
    else
        qDebug() << "into  AudioMixPlayer::seek v1, has seek by other signal and no need seek";
}
