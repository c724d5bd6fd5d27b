#pragma once

#include <QString>

namespace ravelin {

// What the extraction run needs from the window that shows the found-address list.
// The main window implements it; tests use a recording double.
class ExtractionHooks {
public:
    virtual ~ExtractionHooks() = default;

    // On: the Stop button and menu item show, Start hides. Off: the reverse.
    virtual void setScanningIndicators(bool on) = 0;
    virtual void setStatusText(const QString& text) = 0;
    virtual void setCounterLabel(const QString& text) = 0;
    virtual void clearMainText() = 0;
    virtual void warningBox(const QString& text, const QString& caption) = 0;
    // True when the user answers Yes.
    virtual bool questionBox(const QString& text, const QString& caption) = 0;
    // Handle the window events that are pending, then return.
    virtual void yield() = 0;
};

} // namespace ravelin
