#pragma once

#include <QWidget>

#include <memory>

namespace ravelin {

class MainText;

// Memo1: shows the main text, read-only, long lines wrapped, vertical scroll bar only.
class MainTextView : public QWidget {
    Q_OBJECT
public:
    explicit MainTextView(MainText& text, QWidget* parent = nullptr);
    ~MainTextView() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace ravelin
