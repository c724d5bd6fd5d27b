#include "AddressCollector.h"

#include "AddressMatcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ravelin {
namespace {
const QString kCaption = QStringLiteral("Ravelin");
const QString kCounterPrefix = QStringLiteral("Найдено адресов: ");

// Addresses hold ASCII only, so folding A-Z is the whole of "ignoring letter case".
constexpr char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

std::uint64_t foldedHash(QStringView s) noexcept {
    std::uint64_t h = 14695981039346656037ull;
    for (const QChar c : s)
        h = (h ^ foldAscii(c.unicode())) * 1099511628211ull;
    // FNV leaves the low bits weak, and the table indexes by them.
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

bool foldedEqual(QStringView a, QStringView b) noexcept {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (foldAscii(a[i].unicode()) != foldAscii(b[i].unicode()))
            return false;
    return true;
}

inline void prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The addresses seen so far, letter case ignored: open addressing over views, with the
// full hash beside each so that a lookup seldom reads the characters of another address
// (at a million matches those reads are cache misses and the bulk of the pass).
class FoldedSet {
public:
    explicit FoldedSet(std::size_t expected) {
        std::size_t n = 16;
        while (n < 2 * std::min<std::size_t>(expected, std::size_t{1} << 16))
            n *= 2;
        slots_.resize(n);
    }
    // Lookups ahead of time, in two steps: first the slot, then the characters of the
    // address in it, so that both are in the cache when insert() comes to them.
    void prefetchSlot(std::uint64_t h) const { prefetch(&slots_[h & (slots_.size() - 1)]); }
    void prefetchAddress(std::uint64_t h) const { prefetch(slots_[h & (slots_.size() - 1)].data); }

    // True when `s` (whose foldedHash() is h) was not in the set yet.
    bool insert(QStringView s, std::uint64_t h) {
        if (2 * (size_ + 1) > slots_.size())
            rehash(2 * slots_.size());
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (!slot.data) {
                slot = {s.data(), s.size(), h};
                ++size_;
                return true;
            }
            if (slot.hash == h && foldedEqual(QStringView(slot.data, slot.size), s))
                return false;
        }
    }

private:
    struct Slot {
        const QChar* data = nullptr;
        qsizetype size = 0;
        std::uint64_t hash = 0;
    };
    void rehash(std::size_t n) {
        std::vector<Slot> old(n);
        old.swap(slots_);
        const std::size_t mask = n - 1;
        for (const Slot& slot : old) {
            if (!slot.data)
                continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].data)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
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
        }
    } reset{*this};

    hooks_.setStatusText(QStringLiteral("Найдено адресов:"));
    setScanning(true);
    model_.clear();
    ListBox1.reset();
    rawSource_ = mainText;
    rawSpans_ = FindAddresses(std::u16string_view(reinterpret_cast<const char16_t*>(rawSource_.utf16()),
                                                  static_cast<std::size_t>(rawSource_.size())));
    ListBox2.clear();

    if (rawSpans_.empty()) {
        setScanning(false);
        hooks_.clearMainText();
        hooks_.setCounterLabel(kCounterPrefix + QStringLiteral("0"));
        hooks_.warningBox(QStringLiteral("Адреса Email не найдены!"), kCaption);
        return;
    }

    try {
        dedupe();
        list();
    } catch (...) {
        setScanning(false);
        throw;
    }
}

void AddressCollector::dedupe() {
    // First occurrence wins, letter case ignored. A hash set instead of a search of the
    // list keeps the pass linear in the number of matches; it holds views of the raw
    // matches, which nothing changes while the pass runs (a second Start is refused).
    const auto n = static_cast<qsizetype>(rawSpans_.size());
    FoldedSet seen(static_cast<std::size_t>(n));
    // The hashes of the next kAhead matches, in a ring.
    constexpr qsizetype kAhead = 16;
    std::array<std::uint64_t, kAhead> ahead{};
    for (qsizetype i = 0; i < std::min(n, kAhead); ++i)
        ahead[static_cast<std::size_t>(i)] = foldedHash(rawMatch(i));
    for (qsizetype i = 0; i < n; ++i) {
        const std::uint64_t h = ahead[static_cast<std::size_t>(i % kAhead)];
        if (i + kAhead < n) {
            const std::uint64_t next = foldedHash(rawMatch(i + kAhead));
            ahead[static_cast<std::size_t>(i % kAhead)] = next;
            seen.prefetchSlot(next);
        }
        if (i + kAhead / 2 < n)
            seen.prefetchAddress(ahead[static_cast<std::size_t>((i + kAhead / 2) % kAhead)]);
        yieldIfDue();
        const QStringView match = rawMatch(i);
        if (!match.isEmpty() && seen.insert(match, h))
            ListBox2.append(match.toString());
    }
}

QStringView AddressCollector::rawMatch(qsizetype i) const {
    const AddressSpan& span = rawSpans_[static_cast<std::size_t>(i)];
    return QStringView(rawSource_).mid(static_cast<qsizetype>(span.pos), static_cast<qsizetype>(span.len));
}

const QStringList& AddressCollector::rawMatches() const {
    if (!ListBox1) {
        QStringList list;
        list.reserve(static_cast<qsizetype>(rawSpans_.size()));
        for (qsizetype i = 0; i < static_cast<qsizetype>(rawSpans_.size()); ++i)
            list.append(rawMatch(i).toString());
        ListBox1 = std::move(list);
    }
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
        model_.append(ListBox2.mid(1));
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
    if (running_) {
        deferred_.append(address);
        return;
    }
    model_.append(address);
    ListBox2.append(address);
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
