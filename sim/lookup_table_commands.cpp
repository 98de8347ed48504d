/*
 * Connects a LookupTableUnit to the device's commands in two ways. The constructor adds parameter
 * rows whose callbacks start, cancel and observe the unit, while handle() answers ?LT requests
 * that download a page of records or ask for an analysis. Both work on the same unit, which holds
 * the table state; the table id and repetition count come from the parameter store.
 */
#include "sim/lookup_table_commands.h"

#include <array>
#include <cstdint>
#include <limits>

#include "sim/payload_fields.h"
#include "sim/request_codec.h"

namespace soltara::sim {
namespace {

// A record is two 32-bit words of 8 hex digits, hence 16.
constexpr std::size_t kPageDigits = LookupTableUnit::kRecordsPerPage * 16;
constexpr double kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr double kInt32Max = std::numeric_limits<std::int32_t>::max();

// A word as the download sends it: least significant byte first.
std::optional<std::uint32_t> littleEndianWord(std::string_view digits, std::size_t pos)
{
    // The digits "78563412" give 0x12345678: the first pair is not shifted, the last moves up by
    // 24 bits.
    std::uint32_t word = 0;
    for (std::size_t byte = 0; byte < 4; ++byte) {
        const auto value = hexField(digits, pos + 2 * byte, 2);
        if (!value) {
            return std::nullopt;
        }
        word |= *value << (8 * byte);
    }
    return word;
}

}  // namespace

LookupTableCommands::LookupTableCommands(const FamilyContext& context) : unit_(context.lookupTable)
{
    constexpr Access RO = Access::ReadOnly;
    constexpr Access RW = Access::ReadWrite;
    constexpr ValueType I = ValueType::Integer;
    LookupTableUnit& unit = context.lookupTable;
    ParameterStore& store = context.store;
    VexaTable& vexa = context.vexa;
    // Runs when a start is written, not here, so the id and repetitions stored at that moment
    // count. The start callback copies this lambda because the local ends with the constructor.
    const auto stored = [&store](std::uint16_t id) {
        return static_cast<std::int32_t>(store.value(vexaKey(id)));
    };
    vexa.add(VexaRow::stored(kStart, 1, I, 0, 1, 0, RW, "Lookup table start")
                 .onWrite([&unit, stored](std::uint32_t raw) {
                     if (raw == 1) {
                         unit.start(stored(kTableId), stored(kRepetitions));
                     }
                 }));
    vexa.add(VexaRow::stored(kCancel, 1, I, 0, 1, 0, RW, "Lookup table cancel")
                 .onWrite([&unit](std::uint32_t raw) {
                     if (raw == 1) {
                         unit.cancel();
                     }
                 }));
    vexa.add(VexaRow::stored(kStatus, 1, I, 0, 6, 0, RO, "Lookup table status").onRead([&unit] {
        return static_cast<std::uint32_t>(unit.status());
    }));
    vexa.add(VexaRow::stored(kLine, 1, I, 0, LookupTableUnit::kRecords - 1, 0, RO, "Lookup table line")
                 .onRead([&unit] { return static_cast<std::uint32_t>(unit.line()); }));
    vexa.add(VexaRow::stored(kTableId, 1, I, kInt32Min, kInt32Max, 0, RW, "Lookup table id"));
    vexa.add(VexaRow::stored(kRepetitions, 1, I, 0, kInt32Max, 1, RW, "Lookup table repetitions"));
}

std::vector<std::string> LookupTableCommands::prefixes() const { return {"?LT"}; }

CommandOutcome LookupTableCommands::handle(const CommandRequest& request)
{
    const std::string_view fields = request.fields();
    if (fields == "2") {
        return CommandOutcome::answer(std::string(1, unit_.analyse()));
    }
    const auto number = hexField(fields, 1, 8);
    // A page is '1', 8 digits of page number, then the records. The size is tested first, so
    // front() is never called on empty fields.
    if (fields.size() != 9 + kPageDigits || fields.front() != '1' || !number) {
        return CommandOutcome::refuse(error_code::kMalformedPayload);
    }
    std::array<TableRecord, LookupTableUnit::kRecordsPerPage> records;
    const std::string_view digits = fields.substr(9);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto word0 = littleEndianWord(digits, 16 * i);
        const auto word1 = littleEndianWord(digits, 16 * i + 8);
        // The unit gets the page only after the loop, so a bad digit in the last record keeps the
        // whole page from it.
        if (!word0 || !word1) {
            return CommandOutcome::refuse(error_code::kMalformedPayload);
        }
        records[i] = TableRecord{*word0, *word1};
    }
    return CommandOutcome::answer(std::string(1, unit_.page(*number, records)));
}

}  // namespace soltara::sim
