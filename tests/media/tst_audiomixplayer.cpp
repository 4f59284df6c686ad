#include "TestEnv.h"

#include "app/Nexus.h"
#include "core/Resources.h"
#include "core/Timings.h"
#include "media/AudioMixPlayer.h"
#include "media/Player.h"
#include "media/Slider.h"
#include "platform/RecordingRtcEngine.h"
#include "platform/UserDefaults.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleOptionSlider>

#include <memory>

namespace {

const QString kFile = QStringLiteral("/tmp/伴奏 1.mp3");

// The length of a file and where it plays, as the engine reports them.
struct Position
{
    int durationMs;
    int positionMs;
};

// Pixels of column `x` in the bar's red (the button's sign).
int MarkedPixels(const QImage& image, int x)
{
    int marked = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor colour = image.pixelColor(x, y);
        marked += colour.red() > 200 && colour.green() < 160 && colour.blue() < 140;
    }
    return marked;
}

// Two bars with a gap down the middle: the sign of pausing.
bool ShowsPauseSign(QPushButton* button)
{
    const QImage image = button->grab().toImage();
    const int middle = image.width() / 2;
    return MarkedPixels(image, middle) == 0 && MarkedPixels(image, middle - 3) > 5
        && MarkedPixels(image, middle + 3) > 5;
}

} // namespace

Q_DECLARE_METATYPE(Position)

// The accompaniment bar over a recording engine: what it asks of the
// engine when opened, played, paused, at the end and on a seek, and the
// timeline it shows from the engine's answers.
class TestAudioMixPlayer : public QObject
{
    Q_OBJECT

    std::unique_ptr<RecordingRtcEngine> m_engine;
    std::unique_ptr<Player> m_player;
    std::unique_ptr<QWidget> m_area;

    // The bar's timers are driven by hand (initPlayer(), getPos()) unless a
    // test shortens them.
    std::unique_ptr<AudioMixPlayer> openBar()
    {
        auto bar = std::make_unique<AudioMixPlayer>(kFile, m_area.get());
        m_area->show();
        return bar;
    }

    void answer(int durationMs, int positionMs)
    {
        m_engine->SetAnswer(QStringLiteral("AudioMixingDuration"), durationMs);
        m_engine->SetAnswer(QStringLiteral("AudioMixingPosition"), positionMs);
    }

    QStringList mixing() const
    {
        QStringList calls;
        for (const RecordingRtcEngine::Call& call : m_engine->Calls()) {
            if (!call.operation.contains(QLatin1String("Mixing")))
                continue;
            QStringList arguments;
            for (const QVariant& argument : call.arguments)
                arguments << argument.toString();
            calls << call.operation + QLatin1Char('(') + arguments.join(QLatin1Char(','))
                    + QLatin1Char(')');
        }
        return calls;
    }

private slots:
    void initTestCase()
    {
        RegisterResources();
        SetUserDefaultsFile(nvclass::test::TestHome() + QStringLiteral("/bar.ini"));
        Nexus::Instance()->Starting();
    }

    void cleanupTestCase() { Nexus::ReleaseInstance(); }

    void init()
    {
        Timings::Instance().audioBarStartMs = 3600000;
        Timings::Instance().audioBarPollMs = 3600000;
        m_engine = std::make_unique<RecordingRtcEngine>();
        RtcEngine::SetInstance(m_engine.get());
        m_player = std::make_unique<Player>();
        Nexus::SetPane(Nexus::Pane::Player, m_player.get());
        m_area = std::make_unique<QWidget>();
        m_area->resize(800, 600);
    }

    void cleanup()
    {
        m_area.reset();
        Nexus::SetPane(Nexus::Pane::Player, nullptr);
        m_player.reset();
        m_engine.reset();
        Timings::Instance().Reset();
    }

    // The file is loaded silent and paused: the class hears nothing before
    // play; the chosen volume comes back once the length is known.
    void theFileIsOpenedSilentAndPaused()
    {
        answer(185000, 0);
        auto bar = openBar();
        QCOMPARE(mixing(),
            QStringList({ "AdjustAudioMixingVolume(0)",
                "StartAudioMixing(" + kFile + ",false,false,1)", "PauseAudioMixing()" }));
        QVERIFY(!bar->IsPlaying());
        m_engine->ClearCalls();
        Timings::Instance().audioBarStartMs = 10;
        auto timed = openBar();
        QTRY_COMPARE(timed->Duration(), 185000);
        QVERIFY(mixing().endsWith(QStringLiteral("AdjustAudioMixingVolume(100)")));
        QVERIFY(!mixing().contains(QStringLiteral("ResumeAudioMixing()")));
        QVERIFY(!timed->IsPlaying());
    }

    void theTimelineFollowsTheEngine_data()
    {
        QTest::addColumn<Position>("reported");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("sliderMaximum");
        QTest::addColumn<int>("sliderValue");
        QTest::newRow("three minutes in")
            << Position { 185000, 62400 } << "01:02/03:05" << 185 << 62;
        QTest::newRow("past an hour")
            << Position { 4000000, 3725000 } << "62:05/66:40" << 4000 << 3725;
        QTest::newRow("at the start") << Position { 185000, 0 } << "00:00/03:05" << 185 << 0;
    }

    void theTimelineFollowsTheEngine()
    {
        QFETCH(Position, reported);
        QFETCH(QString, label);
        QFETCH(int, sliderMaximum);
        QFETCH(int, sliderValue);
        answer(reported.durationMs, reported.positionMs);
        auto bar = openBar();
        QVERIFY(!bar->ProgressSlider()->isEnabled());
        bar->initPlayer();
        bar->getPos();
        QCOMPARE(bar->TimeLabel()->text(), label);
        QVERIFY(bar->ProgressSlider()->isEnabled());
        QCOMPARE(bar->ProgressSlider()->maximum(), sliderMaximum);
        QCOMPARE(bar->ProgressSlider()->value(), sliderValue);
        QVERIFY(!bar->IsPlaying());
    }

    // An engine that does not know the length yet answers an error: the
    // bar waits for the length instead of taking the error for one.
    void anUnknownLengthIsAskedForAgain()
    {
        answer(-3, 2000);
        auto bar = openBar();
        bar->initPlayer();
        bar->PlayButton()->click();
        bar->getPos();
        QVERIFY(bar->IsPlaying());
        QVERIFY(!bar->ProgressSlider()->isEnabled());
        QVERIFY(!mixing().contains(QStringLiteral("StopAudioMixing()")));
        answer(185000, 3000);
        bar->getPos();
        QVERIFY(bar->IsPlaying());
        QCOMPARE(bar->Duration(), 185000);
        QVERIFY(bar->ProgressSlider()->isEnabled());
        QCOMPARE(bar->TimeLabel()->text(), QStringLiteral("00:03/03:05"));
    }

    void playPausesAndResumes()
    {
        answer(185000, 0);
        auto bar = openBar();
        bar->initPlayer();
        m_engine->ClearCalls();
        bar->PlayButton()->click();
        QVERIFY(bar->IsPlaying());
        bar->PlayButton()->click();
        QVERIFY(!bar->IsPlaying());
        QCOMPARE(mixing(), QStringList({ "ResumeAudioMixing()", "PauseAudioMixing()" }));
    }

    // The button offers what a press does: while the file plays it shows
    // the pause sign (two bars, nothing in the middle), while it is paused
    // the play sign (a triangle through the middle). Read from the button
    // as drawn, so a picture and a state that do not match show.
    void thePlayButtonOffersWhatAPressDoes()
    {
        answer(185000, 0);
        auto bar = openBar();
        bar->initPlayer();
        QVERIFY(!bar->IsPlaying());
        QVERIFY2(!ShowsPauseSign(bar->PlayButton()), "paused");
        QVERIFY(MarkedPixels(bar->PlayButton()->grab().toImage(), 10) > 5);
        bar->PlayButton()->click();
        QVERIFY(bar->IsPlaying());
        QVERIFY2(ShowsPauseSign(bar->PlayButton()), "playing");
        bar->stop();
        QVERIFY2(!ShowsPauseSign(bar->PlayButton()), "stopped");
    }

    // Half a second before the end counts as the end: the bar stops and is
    // back at the start; play then starts the file anew.
    void theEndStopsAndPlayStartsOver()
    {
        answer(185000, 184400);
        auto bar = openBar();
        bar->initPlayer();
        bar->PlayButton()->click();
        bar->getPos();
        QVERIFY(bar->IsPlaying());
        answer(185000, 184500);
        m_engine->ClearCalls();
        bar->getPos();
        QVERIFY(!bar->IsPlaying());
        QCOMPARE(mixing(), QStringList({ "AudioMixingPosition()", "StopAudioMixing()" }));
        QCOMPARE(bar->TimeLabel()->text(), QStringLiteral("00:00/03:05"));
        QCOMPARE(bar->ProgressSlider()->value(), 0);
        // Stopped: the poll asks nothing more.
        m_engine->ClearCalls();
        bar->getPos();
        QVERIFY(mixing().isEmpty());
        bar->PlayButton()->click();
        QVERIFY(bar->IsPlaying());
        QCOMPARE(mixing(), QStringList { "StartAudioMixing(" + kFile + ",false,false,1)" });
    }

    // A click beside the handle jumps there and seeks once.
    void aClickBesideTheHandleSeeksOnce()
    {
        answer(185000, 0);
        auto bar = openBar();
        bar->initPlayer();
        Slider* slider = bar->ProgressSlider();
        QVERIFY(QTest::qWaitForWindowExposed(m_area.get()));
        m_engine->ClearCalls();
        QTest::mouseClick(
            slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
        QCOMPARE(m_engine->Operations().count(QStringLiteral("SetAudioMixingPosition")), 1);
        const int seconds = slider->value();
        QVERIFY2(seconds > 100 && seconds < 185, qPrintable(QString::number(seconds)));
        QCOMPARE(m_engine->Calls().constLast().arguments, QVariantList { seconds * 1000 });
    }

    void theVolumeSliderSetsTheMixingVolume()
    {
        auto bar = openBar();
        m_engine->ClearCalls();
        bar->VolumeSlider()->setValue(40);
        QCOMPARE(mixing(), QStringList { "AdjustAudioMixingVolume(40)" });
    }
};

NVCLASS_TEST_MAIN(TestAudioMixPlayer)
#include "tst_audiomixplayer.moc"
