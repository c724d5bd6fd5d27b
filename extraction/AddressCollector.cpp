#include "AddressCollector.h"

#include "AddressMatcher.h"

#include <QSet>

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

void AddressCollector::RunExtraction(QStringView mainText) {
    // A second Start reaching us through a yield would pull the lists from under the
    // pass under way; it is ignored until the pass ends.
    if (running_ || mainText.isEmpty())
        return;
    running_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{running_};

    hooks_.setStatusText(QStringLiteral("Найдено адресов:"));
    setScanning(true);
    model_.clear();
    ListBox1 = ExtractAddresses(mainText);
    ListBox2.clear();

    if (ListBox1.isEmpty()) {
        setScanning(false);
        hooks_.clearMainText();
        hooks_.setCounterLabel(kCounterPrefix + QStringLiteral("0"));
        hooks_.warningBox(QStringLiteral("Адреса Email не найдены!"), kCaption);
        return;
    }

    // De-duplication: first occurrence wins, letter case ignored. A hash set of the
    // lower-cased address keeps this linear in the number of matches.
    QSet<QString> seen;
    seen.reserve(ListBox1.size());
    for (const QString& match : std::as_const(ListBox1)) {
        if (scanning_)
            hooks_.yield();
        if (!match.isEmpty() && !seen.contains(match.toLower())) {
            seen.insert(match.toLower());
            ListBox2.append(match);
        }
    }

    // Listing: once the first address is listed the run leaves the scanning state and
    // stops yielding, so nothing can observe the rows between it and the last one.
    qsizetype i = 0;
    for (; i < ListBox2.size() && (i == 0 || scanning_); ++i) {
        if (scanning_)
            hooks_.yield();
        model_.append(ListBox2.at(i));
        updateCounter();
        setScanning(false);
    }
    if (i < ListBox2.size()) {
        model_.append(ListBox2.mid(i));
        updateCounter();
    }
}

void AddressCollector::StopExtraction() { setScanning(false); }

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
    if (!hooks_.questionBox(QStringLiteral("Вы уверены, что хотите удалить выбранные Email адреса?"), kCaption))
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
    model_.append(address);
    ListBox2.append(address);
    updateCounter();
}

void AddressCollector::setSelectedRow(std::optional<qsizetype> row) { selectedRow_ = row; }

} // namespace ravelin
