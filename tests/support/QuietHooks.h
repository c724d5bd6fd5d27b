#pragma once

#include "gui/addresses/ExtractionHooks.h"

namespace ravelin::test {

// A found-address list whose window shows nothing and answers every question with Yes.
struct QuietExtractionHooks : ExtractionHooks {
    void setScanningIndicators(bool) override {}
    void setStatusText(const QString&) override {}
    void setCounterLabel(const QString&) override {}
    void clearMainText() override {}
    void warningBox(const QString&, const QString&) override {}
    bool questionBox(const QString&, const QString&) override { return true; }
    void yield() override {}
};

} // namespace ravelin::test
