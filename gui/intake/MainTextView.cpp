/*
 * Shows a MainText in one of two stacked views, plain or rich, and switches between them as its
 * signals arrive. Neither view gets a copy: the plain one is handed a pointer to MainText's
 * string, the rich one MainText's own QTextDocument, so the MainText must outlive this widget's
 * use of it.
 */
#include "gui/intake/MainTextView.h"

#include "gui/intake/MainText.h"
#include "gui/intake/PlainTextViewer.h"
#include "gui/intake/TextMenu.h"

#include <QStackedLayout>
#include <QTextDocument>
#include <QTextEdit>

namespace ravelin {

const QString MainTextView::kAccessibleName = QStringLiteral("Текст документа");

struct MainTextView::Impl {
    MainText& text;
    QStackedLayout* stack = nullptr;
    PlainTextViewer* plain = nullptr;
    QTextEdit* rich = nullptr;
    QTextDocument* emptyDocument = nullptr; // shown by the rich view while no RTF is loaded

    // Runs once from the constructor and then on each MainText::reset, while the previous rich
    // document is still alive.
    void reset() {
        if (QTextDocument* document = text.richDocument()) {
            plain->setText(nullptr);
            rich->setDocument(document);
            stack->setCurrentWidget(rich);
        } else {
            // Let go of the old document before it is destroyed.
            rich->setDocument(emptyDocument);
            // The pointer is the same for every load; the call is still needed, since setText()
            // rebuilds the viewer's paragraph index.
            plain->setText(&text.plainText());
            stack->setCurrentWidget(plain);
        }
    }
};

MainTextView::MainTextView(MainText& text, QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(Impl{text})) {
    impl_->stack = new QStackedLayout(this);
    impl_->stack->setContentsMargins(0, 0, 0, 0);
    impl_->plain = new PlainTextViewer(this);
    impl_->rich = new QTextEdit(this);
    // QTextEdit::setDocument() does not delete the document it replaces, so this one can be put
    // back after each RTF document.
    impl_->emptyDocument = new QTextDocument(impl_->rich);
    impl_->rich->setDocument(impl_->emptyDocument);
    impl_->rich->setReadOnly(true);
    // Has to follow setReadOnly(), which sets the interaction flags itself.
    impl_->rich->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    impl_->rich->setLineWrapMode(QTextEdit::WidgetWidth);
    impl_->rich->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    impl_->rich->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt's own menu would differ from the plain view's, and speak the system's language.
    impl_->rich->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(impl_->rich, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTextEdit* rich = impl_->rich;
        // For a scroll area the signal's position is in viewport coordinates, hence the mapping
        // through viewport().
        ExecTextMenu(
            rich, rich->viewport()->mapToGlobal(pos), rich->textCursor().hasSelection(),
            [rich] { rich->copy(); }, [rich] { rich->selectAll(); });
    });
    for (QWidget* view : {static_cast<QWidget*>(impl_->plain), static_cast<QWidget*>(impl_->rich)})
        view->setAccessibleName(kAccessibleName);
    impl_->stack->addWidget(impl_->plain);
    impl_->stack->addWidget(impl_->rich);
    connect(&text, &MainText::reset, this, [this] { impl_->reset(); });
    // An append that takes a rich text past kMaxRichChars arrives as reset instead: 3,999,990
    // characters, a line break and 20 more make 4,000,011, above 4,000,000.
    connect(&text, &MainText::appended, this, [this](qsizetype from) {
        // The rich view follows its document by itself.
        if (!impl_->text.richDocument())
            impl_->plain->textAppended(from);
    });
    // The text may have been loaded before this view connected to it.
    impl_->reset();
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
MainTextView::~MainTextView() = default;

bool MainTextView::showsRichText() const {
    return impl_->stack->currentWidget() == impl_->rich;
}
PlainTextViewer* MainTextView::plainView() const {
    return impl_->plain;
}
QTextEdit* MainTextView::richView() const {
    return impl_->rich;
}

} // namespace ravelin
