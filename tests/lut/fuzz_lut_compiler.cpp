// Any bytes as a lookup-table file, read with a "." and a "," locale: the compiler never counts more
// records than the table holds, no page beyond the table comes out, and no load leaves old records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "lut/lookup_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using soltara::lut::LookupTable;
    static const QLocale german(QLocale::German, QLocale::Germany);
    constexpr auto kPages = static_cast<std::uint32_t>(LookupTable::kRecords / LookupTable::kRecordsPerPage);

    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // One table for all loads, so that a load leaving records of the one before shows.
    static auto table = std::make_unique<LookupTable>();
    for (const QLocale& locale : {QLocale::c(), german}) {
        const auto result = table->loadBytes(bytes, QStringLiteral("fuzz.csv"), locale);
        const std::uint32_t pages = table->pageCount();
        if (table->LUT_NrOfRecords() > LookupTable::kRecords || pages > kPages ||
            !table->pageBytes(kPages).isEmpty()) {
            std::abort();
        }
        if (pages > 0 &&
            table->pageBytes(pages - 1).size() != static_cast<qsizetype>(LookupTable::kPageBytes)) {
            std::abort();
        }
        // Every load past the title clears the table; only the record of a failed line may be left.
        if (result.outcome != LookupTable::LoadOutcome::TitleWrong) {
            for (std::size_t i = table->LUT_NrOfRecords() + 1; i < LookupTable::kRecords; ++i) {
                if (table->record(i).word0 != 0 || table->record(i).word1 != 0) {
                    std::abort();
                }
            }
        }
    }
    return 0;
}
