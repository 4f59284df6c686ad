// Long chat texts from a peer: what one message of 1 MiB costs the GUI
// thread when it arrives live and when the history brings it (the chat
// pane's slot, the rows' layout and the log's next paint), for texts of one
// run without a break point, of words, of Chinese and of many short lines;
// and the layout of one text cell's text alone at growing lengths, with the
// break points the cell gives long runs and without them, to show how the
// cost grows with the length.
//
//   nvclass-bench-chatlog-longtext [runs]   (default 5; the median is shown)

#include "BenchArguments.h"
#include "ui/chatArea/ChatLog.h"
#include "ui/chatArea/ChatShownText.h"
#include "ui/chatArea/ChatWidget.h"

#include "app/Nexus.h"
#include "core/Resources.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kMiB = 1024 * 1024;

struct Kind
{
    const char* name;
    std::function<QString(int)> make; // a text of about `length` characters
};

const std::vector<Kind>& Kinds()
{
    static const std::vector<Kind> kinds {
        { "one run without a break point", [](int n) { return QString(n, QLatin1Char('x')); } },
        { "words", [](int n) { return QStringLiteral("lesson ").repeated(n / 7); } },
        { "Chinese", [](int n) { return QString(n, QChar(0x4e2d)); } },
        { "lines of 20 characters",
            [](int n) {
                return (QString(19, QLatin1Char('a')) + QLatin1Char('\n')).repeated(n / 20);
            } },
    };
    return kinds;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One message through the pane's slot, then the log's paint.
double MessageMs(ChatWidget& pane, const std::function<void()>& show)
{
    pane.m_chatLog->clear();
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    show();
    pane.m_chatLog->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

void BenchMessages(int runs)
{
    ChatWidget pane;
    pane.resize(290, 500);
    pane.show();
    Nexus::SetPane(Nexus::Pane::ChatWidget, &pane);
    QCoreApplication::processEvents();
    std::printf("A 1 MiB text from a peer, GUI thread, median of %d (ms):\n", runs);
    std::printf("  %-32s %8s %8s %8s\n", "text", "live", "history", "like");
    int stamp = 1700000000;
    for (const Kind& kind : Kinds()) {
        const QString text = kind.make(kMiB);
        std::vector<double> live, history, like;
        for (int run = 0; run < runs; ++run) {
            live.push_back(MessageMs(pane,
                [&] { emit pane.DirectShowChatMsg(QStringLiteral("小红"), text, stamp += 100); }));
            history.push_back(MessageMs(
                pane, [&] { emit pane.ShowChatMsg(QStringLiteral("小红"), text, stamp += 100); }));
            like.push_back(MessageMs(pane,
                [&] { emit pane.ShowChatSystemMsg(QStringLiteral("小红"), text, stamp += 100); }));
        }
        std::printf(
            "  %-32s %8.1f %8.1f %8.1f\n", kind.name, Median(live), Median(history), Median(like));
    }
    Nexus::SetPane(Nexus::Pane::ChatWidget, nullptr);
}

// The cell's own steps for a text: its markup, laid out at its natural
// width, then wrapped at the pane's.
double LayoutMs(const QString& text, bool breakPoints)
{
    QElapsedTimer timer;
    timer.start();
    QTextDocument document;
    QFont font;
    font.setPixelSize(14);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setHtml(ChatShownText::Markup(breakPoints ? ChatShownText::WithBreaks(text) : text));
    document.setTextWidth(-1);
    document.size();
    if (document.firstBlock().layout()->boundingRect().width() > 270)
        document.setTextWidth(270);
    document.size();
    return timer.nsecsElapsed() / 1e6;
}

void BenchLayout(int runs)
{
    std::printf("\nOne cell's text laid out at 270 px, not cut, median of %d: ms, and us per "
                "1,000 characters\n",
        runs);
    for (const Kind& kind : Kinds()) {
        std::printf("  %s\n", kind.name);
        for (int length = 10000; length <= 640000; length *= 4) {
            const QString text = kind.make(length);
            std::vector<double> with, without;
            for (int run = 0; run < runs; ++run)
                with.push_back(LayoutMs(text, true));
            // Without break points a long run costs the square of its
            // length: measured only while that takes seconds, not hours.
            const bool quadratic = kind.name == Kinds().front().name;
            if (!quadratic || length <= 40000) {
                for (int run = 0; run < runs; ++run)
                    without.push_back(LayoutMs(text, false));
            }
            // Microseconds per 1,000 characters: flat when the cost is linear.
            const auto perThousand
                = [&text](double ms) { return ms * 1000.0 * 1000.0 / text.size(); };
            std::printf("    %7d: %8.1f ms (%6.1f us)", int(text.size()), Median(with),
                perThousand(Median(with)));
            if (!without.empty())
                std::printf("; without break points %8.1f ms (%6.1f us)", Median(without),
                    perThousand(Median(without)));
            std::printf("\n");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    RegisterResources();
    BenchArguments arguments(argc, argv, "[runs]   (5 by default)");
    const int runs = arguments.TakeCount(5);
    arguments.Finish();
    BenchMessages(runs);
    BenchLayout(runs);
    return 0;
}
