#pragma once

#include <QFrame>

class NotifyUIV2;
class QLabel;
class QPushButton;

// One classroom notice: a banner strip across the main window below the
// title bar that hides itself after a few seconds, or a dialog card the
// user closes. The board area makes one per notice and deletes it when the
// next notice comes.
class MsgNotifyWindow : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kBannerHeight = 40;

    explicit MsgNotifyWindow(QWidget* parent = nullptr);

    // The parts of the banner, for the tests that look at it.
    QFrame* Banner() const { return m_pBanner; }
    QFrame* BannerFrame() const { return m_pBannerFrame; }
    QLabel* BannerText() const { return m_pText; }
    QPushButton* BannerIcon() const { return m_pIcon; }
    QPushButton* BannerClose() const { return m_pClose; }

signals:
    // The classroom is cleaned up (the board area emits it).
    void CleanUp();

public slots:
    // Shows the notice of `code`; a code outside the table is logged and
    // shows nothing.
    void ShowDialog(int code);
    void HideDialog();
    void OnCleanUp();
    // A device check asked for again: the notice makes way.
    void OnDeviceReTest();

private:
    void BuildBanner();
    void ShowBanner(bool blue, const QString& text);
    void ShowCard(int code, const QString& text);
    void PlaceBanner(const QString& text);

    QFrame* m_pBanner;
    QFrame* m_pBannerFrame;
    QPushButton* m_pClose;
    QPushButton* m_pIcon;
    QLabel* m_pText;
    NotifyUIV2* m_pDialog;
};
