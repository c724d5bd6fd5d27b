// make-bench-pdfs FOLDER N: writes N PDF documents of three pages of paragraphs with
// addresses in them (Qt's PDF writer, fonts embedded), for bench/pdf.sh.
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char** argv) {
    // Qt's fonts and text layout need the application object before any document is made.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make-bench-pdfs FOLDER N\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // Text that is not a number gives 0, so no file is written.
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    for (int n = 0; n < count; ++n) {
        QString html;
        for (int p = 0; p < 60; ++p) {
            // The id replaces every %1, so n = 2, p = 5 yields person.2x5 in the visible text and
            // office.2x5 in the link target alone: two addresses a paragraph, 120 a document.
            const QString id = QStringLiteral("%1x%2").arg(n).arg(p);
            html += QStringLiteral("<p>Paragraph %1 of the quarterly report of the regional office, written "
                                   "for the members of the board; questions go to person.%1@example.org or "
                                   "to the <a href=\"mailto:office.%1@example.org\">office</a>, and the "
                                   "minutes follow on the next page with the figures of the year.</p>")
                        .arg(id);
        }
        QTextDocument document;
        document.setHtml(html);
        // Padding to four digits, as in report0007.pdf, keeps name order equal to number order up
        // to 9999.
        QPdfWriter writer(QStringLiteral("%1/report%2.pdf").arg(folder).arg(n, 4, 10, QLatin1Char('0')));
        writer.setCreator(QStringLiteral("make-bench-pdfs"));
        document.print(&writer);
    }
    return 0;
}
