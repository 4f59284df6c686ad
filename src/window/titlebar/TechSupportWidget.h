#pragma once

#include <QLabel>

class QPushButton;

// The title bar's support popup: a painted card with the ways to reach
// customer service, the online help and the feedback form, and a strip
// with the user's network and the client's version.
class TechSupportWidget : public QLabel
{
    Q_OBJECT

public:
    static constexpr QSize kSize { 359, 451 };

    explicit TechSupportWidget(QWidget* parent = nullptr);

    // Lays the popup out and fills its network line with the current values.
    void SetLayout();
    QString NetworkLine() const;
    QString VersionLine() const;
    // "v2.0.3.7" and the build date as yyyyMMdd, read from the compiler's
    // date once per process.
    static QString BuildVersionText();

public slots:
    void OnLinkJump();
    void OnQQTalk();
    void OnFeedbackLinkJump();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildItems();
    void PlaceCentred(QWidget* item, int y);

    QPushButton* m_pPicture;
    QLabel* m_pTitle;
    QPushButton* m_pHelpButton;
    QPushButton* m_pMessagingButton;
    QPushButton* m_pFeedbackLink;
    QPushButton* m_pCloseButton;
    QLabel* m_pInfoStrip;
    QLabel* m_pNetworkLine;
    QLabel* m_pVersionLine;
};
