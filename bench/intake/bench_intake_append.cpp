// Appends of 100 KB pages to the main text with its view on screen: appends 901 to 1,000
// (a text of 90 to 100 million characters) against appends 1 to 100, taken in turns, one
// of each, so that both meet the shared machine in the same moods; the medians compared.
// Limit: 2x.
#include "gui/intake/MainText.h"
#include "gui/intake/MainTextView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace ravelin;

namespace {

struct Shown {
    MainText text;
    MainTextView view{text};
    Shown() {
        view.resize(800, 600);
        view.show();
    }
};

// Seconds for one append and the painting it asks for.
double timedAppend(MainText& text, const QString& page) {
    QElapsedTimer timer;
    timer.start();
    text.append(page);
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e9;
}

double median(std::vector<double> times) {
    std::nth_element(times.begin(), times.begin() + qsizetype(times.size() / 2), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A page as the link-list scan appends it: lines joined with CR LF.
    QString page;
    for (int i = 0; page.size() < 100 * 1024; ++i)
        page += QStringLiteral("<p>Строка %1 страницы, адрес info%1@example.com</p>\r\n").arg(i);
    page.truncate(100 * 1024);

    Shown early, late;
    QApplication::processEvents();
    for (int i = 0; i < 900; ++i)
        late.text.append(page);
    QApplication::processEvents();

    std::vector<double> first, last;
    for (int i = 0; i < 100; ++i) {
        first.push_back(timedAppend(early.text, page));
        last.push_back(timedAppend(late.text, page));
    }
    const double firstMedian = median(first), lastMedian = median(last);
    const double ratio = lastMedian / firstMedian;
    const bool holds = ratio <= 2.0;
    std::printf(
        "append 1000 x 100 KB (%.0f MB): median of appends 1-100 %.3f ms, of appends 901-1000 %.3f ms, "
        "ratio %.2f (limit 2.00) %s\n",
        late.text.plainText().size() * 2 / 1e6, firstMedian * 1e3, lastMedian * 1e3, ratio,
        holds ? "ok" : "FAIL");
    return holds ? 0 : 1;
}
