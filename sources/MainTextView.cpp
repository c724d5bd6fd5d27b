/*
 * Shows a MainText in a read-only editor, copying the whole plain text into it on either signal.
 */
#include "MainTextView.h"

#include "MainText.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ravelin {

struct MainTextView::Impl {
    QPlainTextEdit* edit = nullptr;
};

MainTextView::MainTextView(MainText& text, QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Qt deletes the editor through its parent, so Impl holds a bare pointer.
    impl_->edit = new QPlainTextEdit(this);
    impl_->edit->setReadOnly(true);
    impl_->edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    impl_->edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(impl_->edit);
    // Passing `this` as context ends the connection when the view is destroyed.
    connect(&text, &MainText::reset, this, [this, &text] { impl_->edit->setPlainText(text.plainText()); });
    connect(&text, &MainText::appended, this,
            [this, &text](qsizetype from) { impl_->edit->setPlainText(text.plainText()); (void)from; });
}

MainTextView::~MainTextView() = default;

} // namespace ravelin
