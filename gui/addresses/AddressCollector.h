#pragma once

#include "gui/addresses/AddressStrings.h"
#include "gui/addresses/ExtractionHooks.h"
#include "gui/addresses/FoundAddressModel.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <optional>

namespace ravelin {

// Owns the found-address list the main window shows (through FoundAddressModel), its
// hidden companions and the scanning state, and runs extraction over the main text.
// Reaches its window only through ExtractionHooks.
class AddressCollector {
public:
    explicit AddressCollector(ExtractionHooks& hooks);

    // Start. The run keeps a shallow copy of the text, so the caller may replace or
    // change the main text from inside a yield.
    void RunExtraction(const QString& mainText);
    void RunExtraction(QStringView mainText) { RunExtraction(mainText.toString()); }
    // Stop: passes under way finish without yielding.
    void StopExtraction();
    // The main text was replaced. The last run's text is let go, which would otherwise
    // keep a large document in memory twice; the raw match list, found again in that
    // text on demand and read by nothing after the run, goes with it. During a run this
    // happens once the run is over.
    void MainTextReplaced();
    // Delete the selected row after the user confirms.
    void DeleteSelectedAddress();
    // A left click in the list: remembers the selected row's text, if a row is selected.
    void ClickAddress();
    // Appends one row (folder scan). The copy of the list's rows gets it too, so that it
    // keeps mirroring the found-address list for deletion and the HTML export. Called
    // while a run is under way (from inside a yield), the row is added when the run ends.
    void AppendFoundAddress(const QString& address);
    // The same for several rows at once, with one update of the counter.
    void AppendFoundAddresses(const QStringList& addresses);

    // A run yields at most once per interval (and always at its first chance), so that a
    // million matches do not cost a million passes of the event loop. Zero: every item.
    void setYieldInterval(std::chrono::milliseconds interval) { yieldInterval_ = interval; }

    // The list's selection, kept in step with the view by the window.
    void setSelectedRow(std::optional<qsizetype> row);
    std::optional<qsizetype> selectedRow() const { return selectedRow_; }

    bool isScanning() const { return scanning_; }
    // True while a run's passes are under way (including inside their yields).
    bool isRunning() const { return running_; }

    FoundAddressModel& model() { return model_; }
    const QStringList& foundAddresses() const { return model_.rows(); } // what the list shows
    // A copy of the list's rows, kept in step with them. A run fills it with the unique
    // addresses; a folder scan appends to it without de-duplicating.
    const QStringList& listedAddresses() const { return listedAddresses_; }
    // Every match of the last run, duplicates included, until the main text is replaced.
    const QStringList& rawMatches() const;

    const QString& clickedAddress() const { return clickedAddress_; }

private:
    void setScanning(bool on);
    void updateCounter();
    void yieldIfDue();
    void collect();
    void list();
    void appendDeferred();
    void releaseRunText();

    ExtractionHooks& hooks_;
    FoundAddressModel model_;

    // The raw matches of the last run are found again in the run's text when asked for:
    // a million strings of their own would cost a million allocations, and even a list
    // of their places costs fresh memory that a run need not touch.
    QString rawSource_; // shares the run's text; detached if the main text changes
    std::size_t rawCount_ = 0;
    mutable std::optional<QStringList> rawMatches_;
    QStringList listedAddresses_;
    QString clickedAddress_;
    std::optional<qsizetype> selectedRow_;
    QStringList deferred_; // rows appended while a run was under way
    std::chrono::milliseconds yieldInterval_{10};
    std::chrono::steady_clock::time_point lastYield_;
    static constexpr int kItemsPerClockRead = 32;
    int sinceClock_ = 0;
    bool scanning_ = false;
    bool running_ = false;
    bool releasePending_ = false; // the main text was replaced during the run
};

} // namespace ravelin
