/*
 * Makes the plain text view readable to assistive tools through Qt's accessibility interfaces.
 * Once the factory is installed, Qt asks it for an interface to an object and gets an adapter that
 * keeps no text or selection of its own but forwards to the viewer. Offsets are positions in the
 * whole text, and screen points are mapped to and from the viewport. Word and sentence questions
 * are answered on a single paragraph, then shifted back to whole-text offsets.
 */
#include "gui/intake/TextViewAccessible.h"

#include "gui/intake/PlainTextViewer.h"

#include <QAccessibleWidget>
#include <QScrollBar>

#include <climits>

namespace ravelin {

namespace {

// One paragraph seen through Qt's own word and sentence rules, so that a question about
// the text around an offset costs that paragraph, not the whole document.
class ParagraphText : public QAccessibleTextInterface {
public:
    explicit ParagraphText(QString text) : text_(std::move(text)) {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    // Together with text(start, end) this is what the base class reads to find boundaries; the
    // remaining overrides are stubs that satisfy its pure virtual methods. The int is wide enough
    // because a paragraph has at most kMaxParagraph characters.
    int characterCount() const override { return int(text_.size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

private:
    QString text_;
};

// Reports the viewer as a read-only, multi-line text field. Text, selection and cursor are read
// from the viewer on every call, so there is nothing to refresh when they change.
class PlainTextViewerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PlainTextViewerAccessible(PlainTextViewer* viewer)
        : QAccessibleWidget(viewer, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result is a void pointer, so the cast must first select the text interface's own
        // base subobject; a plain `this` would point at a different base.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value)
            return whole();
        return QAccessibleWidget::text(kind);
    }

    QString text(int start, int end) const override { return whole().mid(start, end - start); }
    // The interface counts in int, so a longer text reports INT_MAX characters instead of a
    // wrapped number.
    int characterCount() const override { return int(std::min<qsizetype>(whole().size(), INT_MAX)); }

    int selectionCount() const override {
        // An empty range is just a cursor and counts as no selection.
        return viewer()->selectionStart() < viewer()->selectionEnd() ? 1 : 0;
    }
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && selectionCount() == 1) {
            *start = int(viewer()->selectionStart());
            *end = int(viewer()->selectionEnd());
        }
    }
    // The viewer holds a single range, so adding a selection replaces the current one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void setSelection(int, int start, int end) override { viewer()->select(start, end); }
    void removeSelection(int) override {
        // Collapses the range onto the cursor, so the cursor stays where it was.
        viewer()->select(viewer()->cursorPosition(), viewer()->cursorPosition());
    }
    int cursorPosition() const override { return int(viewer()->cursorPosition()); }
    void setCursorPosition(int position) override { viewer()->select(position, position); }

    QRect characterRect(int offset) const override {
        const QRect local = viewer()->characterRect(offset);
        // An empty rectangle means the character is off screen; mapping it would give a position
        // for something not visible.
        if (local.isEmpty())
            return {};
        return QRect(viewer()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = viewer()->viewport()->mapFromGlobal(point);
        // Points outside the viewport have no character, while offsetAt would be asked for one
        // regardless.
        if (!viewer()->viewport()->rect().contains(local))
            return -1;
        return int(viewer()->offsetAt(local));
    }
    void scrollToSubstring(int start, int) override { viewer()->scrollToOffset(start); }
    // The text has no formatting, so one run without attributes covers all of it.
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        return around(-1, offset, type, start, end);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        return around(0, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        return around(1, offset, type, start, end);
    }

private:
    PlainTextViewer* viewer() const { return static_cast<PlainTextViewer*>(widget()); }
    QString whole() const { return viewer()->text() ? *viewer()->text() : QString(); }

    // The unit of `type` before (-1), at (0) or after (1) `offset`. Lines are the text's
    // lines, with their line break; words and sentences stay within one line.
    QString around(int step, int offset, QAccessible::TextBoundaryType type, int* start, int* end) const {
        *start = *end = -1;
        const int count = characterCount();
        // With no boundary the unit is the whole text, whatever the step or offset.
        if (type == QAccessible::NoBoundary) {
            *start = 0;
            *end = count;
            return whole();
        }
        // An offset equal to the count is accepted, as a cursor may stand after the last
        // character. On rejection both ends stay -1.
        if (offset < 0 || offset > count)
            return {};
        const PlainTextViewer* v = viewer();
        qsizetype p = v->paragraphAt(offset);
        // The end is the next paragraph's start, which takes in the line break. If paragraphs
        // start at 0 and 3 in a text of 5 characters, offset 1 gives [0, 3) at step 0 and [3, 5)
        // at step 1, and nothing at step -1.
        if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
            p += step;
            if (p < 0 || p >= v->paragraphCount())
                return {};
            *start = int(v->paragraphStart(p));
            *end = p + 1 < v->paragraphCount() ? int(v->paragraphStart(p + 1)) : count;
            return text(*start, *end);
        }
        const int first = int(v->paragraphStart(p));
        ParagraphText line(v->paragraph(p).toString());
        int lineStart = -1, lineEnd = -1;
        // Offsets are made relative to the paragraph and held to its length, since `offset` may
        // stand on the line break that its text leaves out. In a paragraph starting at 3, offset 4
        // becomes 1, and a word found at [0, 2) is returned as [3, 5).
        const int local = std::min(offset - first, line.characterCount());
        const QString found = step < 0   ? line.textBeforeOffset(local, type, &lineStart, &lineEnd)
                              : step > 0 ? line.textAfterOffset(local, type, &lineStart, &lineEnd)
                                         : line.textAtOffset(local, type, &lineStart, &lineEnd);
        // A negative start means no unit was found; adding `first` to it would turn that into a
        // false offset.
        if (lineStart >= 0) {
            *start = first + lineStart;
            *end = first + lineEnd;
        }
        return found;
    }
};

QAccessibleInterface* textViewInterface(const QString&, QObject* object) {
    if (auto* viewer = qobject_cast<PlainTextViewer*>(object))
        return new PlainTextViewerAccessible(viewer);
    // A null result tells Qt that this factory does not handle the object, so other widgets keep
    // their usual interfaces.
    return nullptr;
}

} // namespace

void InstallTextViewAccessibility() {
    // The static initializer runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(textViewInterface);
        return true;
    }();
    (void)installed;
}

} // namespace ravelin
