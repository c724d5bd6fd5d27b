#include "gui/addresses/AddressCollector.h"

#include "base/Error.h"
#include "gui/addresses/AddressStrings.h"
#include "matcher/FoldedAddressSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ravelin {
namespace {
const QString kCaption = QStringLiteral("Ravelin");
const QString kCounterPrefix = QStringLiteral("Найдено адресов: ");

} // namespace

AddressCollector::AddressCollector(ExtractionHooks& hooks) : hooks_(hooks) {}

void AddressCollector::setScanning(bool on) {
    if (scanning_ == on)
        return;
    scanning_ = on;
    hooks_.setScanningIndicators(on);
}

void AddressCollector::updateCounter() {
    hooks_.setCounterLabel(kCounterPrefix + QString::number(model_.rows().size()));
}

void AddressCollector::yieldIfDue() {
    if (!scanning_)
        return;
    if (yieldInterval_.count() > 0 && lastYield_ != std::chrono::steady_clock::time_point{}) {
        // Reading the clock costs more than handling an item: look at it every few items.
        if (++sinceClock_ < kItemsPerClockRead)
            return;
        sinceClock_ = 0;
        if (std::chrono::steady_clock::now() - lastYield_ < yieldInterval_)
            return;
    }
    hooks_.yield();
    // From the yield's end: time spent inside it (a dialog, say) is no reason to skip the next.
    lastYield_ = std::chrono::steady_clock::now();
    sinceClock_ = 0;
}

void AddressCollector::RunExtraction(const QString& mainText) {
    // Re-entry through a yield (Ctrl+Q works while Start is hidden) would pull the lists
    // from under the pass under way; a second Start is ignored until the pass ends.
    if (running_ || mainText.isEmpty())
        return;
    running_ = true;
    lastYield_ = {};
    struct Reset {
        AddressCollector& self;
        ~Reset() {
            self.running_ = false;
            self.appendDeferred();
            if (self.releasePending_)
                self.releaseRunText();
        }
    } reset{*this};

    hooks_.setStatusText(QStringLiteral("Найдено адресов:"));
    setScanning(true);
    model_.clear();
    rawMatches_.reset();
    listedAddresses_.clear();
    rawSource_ = mainText;

    try {
        collect();
        if (rawCount_ == 0) {
            setScanning(false);
            hooks_.clearMainText();
            hooks_.setCounterLabel(kCounterPrefix + QStringLiteral("0"));
            hooks_.warningBox(QStringLiteral("Адреса Email не найдены!"), kCaption);
            return;
        }
        list();
    } catch (...) {
        setScanning(false);
        throw;
    }
}

void AddressCollector::collect() {
    // One pass over the text: the matches are taken a small batch at a time, while the
    // text they lie in is still in the cache, and de-duplicated at once (first
    // occurrence wins, letter case ignored). A hash set instead of a search of the list
    // keeps the pass linear in the number of matches. The matches themselves are not
    // kept: the raw list can be found again in the run's text when it is asked for.
    const auto* text = reinterpret_cast<const char16_t*>(rawSource_.utf16());
    rawCount_ = 0;
    FoldedAddressSet seen;
    constexpr std::size_t kBatch = 32;
    constexpr std::size_t kAhead = 8; // how far ahead the stored copies are fetched
    struct Pending {
        std::size_t pos;
        std::size_t len;
        std::uint64_t hash;
    };
    std::array<Pending, kBatch> batch;
    // Where the first occurrences lie. The list is built from them in one go at the
    // end: grown step by step, a list of 200,000 strings would outgrow the blocks the
    // allocator keeps for reuse and be mapped afresh on every run.
    std::vector<AddressSpan> firsts;
    std::size_t pending = 0;
    const auto flush = [&] {
        for (std::size_t i = 0; i < pending; ++i) {
            if (i + kAhead < pending)
                seen.prefetchKey(batch[i + kAhead].hash);
            yieldIfDue();
            const Pending& m = batch[i];
            bool first = false;
            try {
                first = seen.insert(std::u16string_view(text + m.pos, m.len), m.hash);
            } catch (const FoldedAddressSet::Full&) {
                throw Error(QStringLiteral("Слишком много адресов: список не помещается в памяти."));
            }
            if (first)
                firsts.push_back({m.pos, m.len});
        }
        rawCount_ += pending;
        pending = 0;
    };
    ForEachAddress(std::u16string_view(text, static_cast<std::size_t>(rawSource_.size())),
                   [&](std::size_t pos, std::size_t len) {
                       const std::uint64_t hash =
                           FoldedAddressSet::hashOf(std::u16string_view(text + pos, len));
                       seen.prefetchSlot(hash);
                       batch[pending++] = {pos, len, hash};
                       if (pending == kBatch)
                           flush();
                   });
    flush();
    listedAddresses_.reserve(static_cast<qsizetype>(firsts.size()));
    for (const AddressSpan& first : firsts)
        listedAddresses_.append(
            QString(reinterpret_cast<const QChar*>(text + first.pos), static_cast<qsizetype>(first.len)));
}

void AddressCollector::MainTextReplaced() {
    // A run under way reads its text through a pointer into it.
    if (running_)
        releasePending_ = true;
    else
        releaseRunText();
}

void AddressCollector::releaseRunText() {
    releasePending_ = false;
    rawSource_ = QString();
    rawCount_ = 0;
    rawMatches_.reset();
}

const QStringList& AddressCollector::rawMatches() const {
    if (!rawMatches_)
        rawMatches_ = ExtractAddressStrings(QStringView(rawSource_));
    return *rawMatches_;
}

void AddressCollector::list() {
    // Once the first address is listed the run leaves the scanning state and stops
    // yielding, so nothing can observe the rows between it and the last one: they go in
    // as one insertion.
    if (listedAddresses_.isEmpty())
        return;
    yieldIfDue();
    model_.append(listedAddresses_.constFirst());
    updateCounter();
    setScanning(false);
    if (listedAddresses_.size() > 1) {
        model_.extendTo(listedAddresses_);
        updateCounter();
    }
}

void AddressCollector::StopExtraction() {
    setScanning(false);
}

void AddressCollector::DeleteSelectedAddress() {
    if (running_)
        return;
    if (model_.rows().isEmpty()) {
        hooks_.warningBox(QStringLiteral("Внимание!Список Email пуст!"), kCaption);
        return;
    }
    if (clickedAddress_.isEmpty()) {
        hooks_.warningBox(QStringLiteral("Внимание!Выберите Email,которые вы хотите удалить!"), kCaption);
        return;
    }
    if (!hooks_.questionBox(QStringLiteral("Вы уверены, что хотите удалить выбранные Email адреса?"),
                            kCaption))
        return;
    if (selectedRow_ && *selectedRow_ < model_.rows().size()) {
        const qsizetype row = *selectedRow_;
        selectedRow_.reset();
        model_.removeRow(row);
        if (row < listedAddresses_.size())
            listedAddresses_.removeAt(row);
    }
    updateCounter();
}

void AddressCollector::ClickAddress() {
    if (selectedRow_ && *selectedRow_ < model_.rows().size())
        clickedAddress_ = model_.rows().at(*selectedRow_);
}

void AddressCollector::AppendFoundAddress(const QString& address) {
    AppendFoundAddresses(QStringList{address});
}

void AddressCollector::AppendFoundAddresses(const QStringList& addresses) {
    if (addresses.isEmpty())
        return;
    if (running_) {
        deferred_.append(addresses);
        return;
    }
    model_.append(addresses);
    listedAddresses_.append(addresses);
    updateCounter();
}

void AddressCollector::appendDeferred() {
    if (deferred_.isEmpty())
        return;
    const QStringList rows = std::exchange(deferred_, {});
    model_.append(rows);
    listedAddresses_.append(rows);
    updateCounter();
}

void AddressCollector::setSelectedRow(std::optional<qsizetype> row) {
    selectedRow_ = row;
}

} // namespace ravelin
