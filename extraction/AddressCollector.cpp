#include "AddressCollector.h"

#include "AddressCase.h"
#include "AddressMatcher.h"
#include "Error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace ravelin {
namespace {
const QString kCaption = QStringLiteral("Ravelin");
const QString kCounterPrefix = QStringLiteral("Найдено адресов: ");

// Letter case is ignored as the command line's -u ignores it.
constexpr char16_t foldAscii(char16_t c) {
    return FoldAddressCase(c);
}

inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The addresses seen so far, letter case ignored, first occurrence kept. Open
// addressing with 8-byte slots (a 32-bit hash tag and where the address's folded copy
// lies in a byte arena), so that the table and the copies of 200,000 addresses stay
// within a few megabytes: at a million matches a lookup that leaves the caches, or
// memory touched for the first time, costs more than everything else the pass does.
class FoldedSet {
public:
    FoldedSet() : slots_(kInitialSlots), shift_(32 - std::countr_zero(kInitialSlots)) {}

    // Never zero: a zero tag marks an empty slot. The slot index is the tag's top bits,
    // so a table of any size can be rebuilt from the tags alone.
    static std::uint32_t tagOf(const char16_t* s, std::size_t n) noexcept {
        std::uint64_t h = 14695981039346656037ull;
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ foldAscii(s[i])) * 1099511628211ull;
        // FNV leaves the low bits weak; mix them up into the tag.
        h ^= h >> 29;
        h *= 0x9E3779B97F4A7C15ull;
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        return tag ? tag : 1;
    }

    // Lookups ahead of time, in two steps: first the slot, then the copy it points to,
    // so that both are in the cache when insert() comes to them.
    void prefetchSlot(std::uint32_t tag) const { prefetch(&slots_[tag >> shift_]); }
    void prefetchCopy(std::uint32_t tag) const {
        const Slot& slot = slots_[tag >> shift_];
        if (slot.tag)
            prefetch(copyAt(slot.offset));
    }

    // True when `s` (of tag `tag`, all ASCII) was not in the set yet.
    bool insert(const char16_t* s, std::size_t n, std::uint32_t tag) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = tag >> shift_;; i = (i + 1) & mask) {
            const Slot slot = slots_[i];
            if (!slot.tag) {
                add(i, s, n, tag);
                return true;
            }
            if (slot.tag == tag && equalsCopy(slot.offset, s, n))
                return false;
        }
    }

private:
    static constexpr std::size_t kInitialSlots = 1024;
    static constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t offset = 0; // of the copy's length, followed by its folded characters
    };

    bool equalsCopy(std::uint32_t offset, const char16_t* s, std::size_t n) const noexcept {
        const char* copy = copyAt(offset);
        std::uint32_t length;
        std::memcpy(&length, copy, kLengthBytes);
        if (length != n)
            return false;
        copy += kLengthBytes;
        for (std::size_t i = 0; i < n; ++i)
            if (static_cast<char16_t>(copy[i]) != foldAscii(s[i]))
                return false;
        return true;
    }

    void add(std::size_t i, const char16_t* s, std::size_t n, std::uint32_t tag) {
        const std::size_t need = kLengthBytes + n;
        // A copy never straddles two blocks; one longer than a block gets a block of its own.
        if (blocks_.empty() || kBlockSize - used_ < need) {
            if (blocks_.size() >= kMaxBlocks || n > std::numeric_limits<std::uint32_t>::max())
                throw Error(QStringLiteral("Слишком много адресов: список не помещается в памяти."));
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(std::max(kBlockSize, need)));
            used_ = 0;
        }
        const auto offset = static_cast<std::uint32_t>(((blocks_.size() - 1) << kBlockBits) | used_);
        const auto length = static_cast<std::uint32_t>(n);
        char* copy = blocks_.back().get() + used_;
        std::memcpy(copy, &length, kLengthBytes);
        copy += kLengthBytes;
        for (std::size_t k = 0; k < n; ++k)
            copy[k] = static_cast<char>(foldAscii(s[k]));
        used_ = std::min(used_ + need, kBlockSize);
        slots_[i] = {tag, offset};
        if (2 * ++size_ > slots_.size())
            grow();
    }

    const char* copyAt(std::uint32_t offset) const noexcept {
        return blocks_[offset >> kBlockBits].get() + (offset & (kBlockSize - 1));
    }

    void grow() {
        std::vector<Slot> old(2 * slots_.size());
        old.swap(slots_);
        --shift_;
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.tag)
                continue;
            std::size_t i = slot.tag >> shift_;
            while (slots_[i].tag)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    int shift_;
    std::size_t size_ = 0;
    // The folded copies, in blocks small enough for the allocator to keep and hand out
    // again rather than map fresh memory for each run; an offset is block and place.
    static constexpr unsigned kBlockBits = 20;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    static constexpr std::size_t kMaxBlocks = std::size_t{1} << (32 - kBlockBits);
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0; // of the last block
};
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
    ListBox1.reset();
    ListBox2.clear();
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
    FoldedSet seen;
    constexpr std::size_t kBatch = 32;
    constexpr std::size_t kAhead = 8; // how far ahead the copies are fetched
    struct Pending {
        std::size_t pos;
        std::size_t len;
        std::uint32_t tag;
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
                seen.prefetchCopy(batch[i + kAhead].tag);
            yieldIfDue();
            const Pending& m = batch[i];
            if (seen.insert(text + m.pos, m.len, m.tag))
                firsts.push_back({m.pos, m.len});
        }
        rawCount_ += pending;
        pending = 0;
    };
    ForEachAddress(std::u16string_view(text, static_cast<std::size_t>(rawSource_.size())),
                   [&](std::size_t pos, std::size_t len) {
                       const std::uint32_t tag = FoldedSet::tagOf(text + pos, len);
                       seen.prefetchSlot(tag);
                       batch[pending++] = {pos, len, tag};
                       if (pending == kBatch)
                           flush();
                   });
    flush();
    ListBox2.reserve(static_cast<qsizetype>(firsts.size()));
    for (const AddressSpan& first : firsts)
        ListBox2.append(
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
    ListBox1.reset();
}

const QStringList& AddressCollector::rawMatches() const {
    if (!ListBox1)
        ListBox1 = ExtractAddresses(QStringView(rawSource_));
    return *ListBox1;
}

void AddressCollector::list() {
    // Once the first address is listed the run leaves the scanning state and stops
    // yielding, so nothing can observe the rows between it and the last one: they go in
    // as one insertion.
    if (ListBox2.isEmpty())
        return;
    yieldIfDue();
    model_.append(ListBox2.constFirst());
    updateCounter();
    setScanning(false);
    if (ListBox2.size() > 1) {
        model_.extendTo(ListBox2);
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
        if (row < ListBox2.size())
            ListBox2.removeAt(row);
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
    ListBox2.append(addresses);
    updateCounter();
}

void AddressCollector::appendDeferred() {
    if (deferred_.isEmpty())
        return;
    const QStringList rows = std::exchange(deferred_, {});
    model_.append(rows);
    ListBox2.append(rows);
    updateCounter();
}

void AddressCollector::setSelectedRow(std::optional<qsizetype> row) {
    selectedRow_ = row;
}

} // namespace ravelin
