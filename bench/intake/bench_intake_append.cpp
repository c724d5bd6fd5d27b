// 1,000 appends of 100 KB pages to the main text with its view on screen: the last 100
// appends against the first 100. Limit: 2x.
#include "MainText.h"
#include "MainTextView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace ravelin;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    MainText mainText;
    MainTextView view(mainText);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();

    // A page as the link-list scan appends it: lines joined with CR LF.
    QString page;
    for (int i = 0; page.size() < 100 * 1024; ++i)
        page += QStringLiteral("<p>Строка %1 страницы, адрес info%1@example.com</p>\r\n").arg(i);
    page.truncate(100 * 1024);

    double first = 0, last = 0;
    for (int i = 0; i < 1000; ++i) {
        QElapsedTimer timer;
        timer.start();
        mainText.append(page);
        QApplication::processEvents();
        const double s = timer.nsecsElapsed() / 1e9;
        if (i < 100)
            first += s;
        else if (i >= 900)
            last += s;
    }
    const double ratio = last / first;
    const bool holds = ratio <= 2.0;
    std::printf(
        "append 1000 x 100 KB (%.0f MB): first 100 %.3f s, last 100 %.3f s, ratio %.2f (limit 2.00) %s\n",
        mainText.plainText().size() * 2 / 1e6, first, last, ratio, holds ? "ok" : "FAIL");
    return holds ? 0 : 1;
}
