// Looks inside the built Help.chm: a broken help build must not go unnoticed until a
// user presses F1.
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace {

struct Entry {
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// A reader for the parts of the container the test needs: the header, the directory
// listing chunks and uncompressed entries.
class ChmFile {
public:
    explicit ChmFile(QByteArray bytes) : bytes_(std::move(bytes)) {}

    bool hasSignature() const { return bytes_.startsWith("ITSF"); }

    // Every name of the directory with its place; empty when the directory is damaged.
    std::map<std::string, Entry> directory() const {
        std::map<std::string, Entry> entries;
        const auto dirOffset = le(0x48, 8);
        if (!dirOffset || *dirOffset + 0x54 > std::uint64_t(bytes_.size()) || !at(*dirOffset, "ITSP"))
            return {};
        const auto headerLength = le(*dirOffset + 0x08, 4);
        const auto chunkSize = le(*dirOffset + 0x10, 4);
        const auto chunkCount = le(*dirOffset + 0x2C, 4);
        if (!headerLength || !chunkSize || !chunkCount || *chunkSize < 0x14)
            return {};
        for (std::uint64_t c = 0; c < *chunkCount; ++c) {
            const std::uint64_t chunk = *dirOffset + *headerLength + c * *chunkSize;
            if (chunk + *chunkSize > std::uint64_t(bytes_.size()))
                return {};
            if (!at(chunk, "PMGL"))
                continue;
            const auto freeSpace = le(chunk + 4, 4);
            if (!freeSpace || *freeSpace > *chunkSize)
                return {};
            std::uint64_t pos = chunk + 0x14;
            const std::uint64_t end = chunk + *chunkSize - *freeSpace;
            while (pos < end) {
                const auto nameLength = encint(pos);
                if (!nameLength || pos + *nameLength > end)
                    return {};
                std::string name(bytes_.constData() + pos, *nameLength);
                pos += *nameLength;
                Entry entry;
                const auto section = encint(pos), offset = encint(pos), length = encint(pos);
                if (!section || !offset || !length)
                    return {};
                entries[name] = Entry{*section, *offset, *length};
            }
        }
        return entries;
    }

    // An entry of the uncompressed section.
    QByteArray plainContent(const Entry& entry) const {
        const auto contentOffset = le(0x58, 8);
        if (!contentOffset || entry.section != 0)
            return {};
        const std::uint64_t start = *contentOffset + entry.offset;
        if (start + entry.length > std::uint64_t(bytes_.size()))
            return {};
        return bytes_.mid(qsizetype(start), qsizetype(entry.length));
    }

private:
    bool at(std::uint64_t pos, const char* tag) const { return bytes_.mid(qsizetype(pos), 4) == tag; }

    std::optional<std::uint64_t> le(std::uint64_t pos, int width) const {
        if (pos + width > std::uint64_t(bytes_.size()))
            return std::nullopt;
        std::uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i)
            value = value << 8 | std::uint8_t(bytes_[qsizetype(pos) + i]);
        return value;
    }

    // Big-endian groups of seven bits, the high bit set on all but the last byte.
    std::optional<std::uint64_t> encint(std::uint64_t& pos) const {
        std::uint64_t value = 0;
        for (int i = 0; i < 9 && pos < std::uint64_t(bytes_.size()); ++i) {
            const auto byte = std::uint8_t(bytes_[qsizetype(pos++)]);
            value = value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return value;
        }
        return std::nullopt;
    }

    QByteArray bytes_;
};

// The #SYSTEM entry's records: a version, then code, length and data for each.
std::map<int, QByteArray> systemRecords(const QByteArray& system) {
    std::map<int, QByteArray> records;
    qsizetype pos = 4;
    while (pos + 4 <= system.size()) {
        const int code = std::uint8_t(system[pos]) | std::uint8_t(system[pos + 1]) << 8;
        const int length = std::uint8_t(system[pos + 2]) | std::uint8_t(system[pos + 3]) << 8;
        pos += 4;
        records[code] = system.mid(pos, length);
        pos += length;
    }
    return records;
}

class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QByteArray bytes = ravelin::test::readAll(QStringLiteral(RAVELIN_HELP_FILE));
        ASSERT_FALSE(bytes.isEmpty()) << RAVELIN_HELP_FILE;
        chm.emplace(bytes);
    }
    std::optional<ChmFile> chm;
};

TEST_F(HelpFileTest, IsAContainerThatOpensOnTheIndexPage) {
    EXPECT_TRUE(chm->hasSignature());
    const auto entries = chm->directory();
    ASSERT_TRUE(entries.count("/#SYSTEM"));
    const auto records = systemRecords(chm->plainContent(entries.at("/#SYSTEM")));
    ASSERT_TRUE(records.count(2)) << "no default topic";
    EXPECT_EQ(records.at(2), QByteArray("index.htm", 10)); // with its terminating NUL
}

// Each page is inside at its full length, so a page left out of the project or cut
// short shows here.
TEST_F(HelpFileTest, HoldsEveryPageWhole) {
    const auto entries = chm->directory();
    ASSERT_FALSE(entries.empty());
    const QStringList pages = QStringLiteral(RAVELIN_HELP_PAGES).split(u',');
    ASSERT_TRUE(pages.contains(QStringLiteral("index.htm")));
    for (const QString& page : pages) {
        const auto it = entries.find((u'/' + page).toStdString());
        ASSERT_NE(it, entries.end()) << page.toStdString();
        const QFileInfo staged(QDir(QStringLiteral(RAVELIN_HELP_STAGE)).filePath(page));
        EXPECT_GT(it->second.length, 0u) << page.toStdString();
        EXPECT_EQ(it->second.length, std::uint64_t(staged.size())) << page.toStdString();
    }
}

} // namespace
