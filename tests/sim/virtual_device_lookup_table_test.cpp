// A lookup table downloaded, analysed, run and cancelled over real TCP, as the program does it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "link/frame_codec.h"
#include "sim/device_parameters.h"
#include "sim/lookup_table_commands.h"
#include "sim/virtual_device.h"
#include "sim_test_client.h"

using namespace soltara::sim;
using soltara::sim::testing::TestClient;
using soltara::sim::testing::waitUntil;
namespace codec = soltara::link;

namespace {

// The code takes the low byte of the first word and field1 the 24 bits above it, so bits of field1
// beyond those are lost. field2 fills the second word.
TableRecord record(std::uint8_t code, std::uint32_t field1, std::uint32_t field2)
{
    return {code | (field1 << 8), field2};
}

/// Table 5: the output on, then a wait that lasts until cancelled in the second page.
std::vector<TableRecord> twoPageTable()
{
    // The info record and 39 status records fill indices 0 to 39, so the wait lands at 40. With 32
    // records to a page, that is index 8 of the second page.
    std::vector<TableRecord> table{record(table_code::kTableInfo, 0, 5)};
    while (table.size() < 40) {
        table.push_back(record(table_code::kStatus, 2, 0));
    }
    table.push_back(record(table_code::kWait, 0, 0));
    table.push_back(record(table_code::kTableInfo, 1, 0));
    // The checksum runs over both words of each record in order, each result feeding the next
    // call. The end record carries it and is not covered itself.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const TableRecord& r : table) {
        crc = soltara::CRC32Calc(soltara::CRC32Calc(crc, r.word0), r.word1);
    }
    table.push_back(record(table_code::kEof, 0, crc));
    return table;
}

// Lowest byte first: 0x12345678 becomes 78563412.
std::string littleEndianHex(std::uint32_t word)
{
    std::string digits;
    for (int byte = 0; byte < 4; ++byte) {
        digits += codec::ucHex(static_cast<std::uint8_t>(word >> (8 * byte)));
    }
    return digits;
}

// A page always carries 32 records of 16 digits. Page 1 covers indices 32 to 63, but the table
// ends at 42, so the last 21 records are sent as zeros.
std::string pageRequest(std::uint32_t page, const std::vector<TableRecord>& table)
{
    std::string payload = "?LT1" + codec::ulHex(page);
    for (std::size_t i = page * 32; i < (page + 1) * 32; ++i) {
        const TableRecord r = i < table.size() ? table[i] : TableRecord{};
        payload += littleEndianHex(r.word0) + littleEndianHex(r.word1);
    }
    return payload;
}

class VirtualDeviceLookupTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeviceOptions options;
        options.tcpPort = 0;
        options.initMs = 0;
        options.timeScale = 0.1;
        // Each page is answered busy once and the analysis twice before the real answer comes. The
        // test counts these answers.
        options.lookupTable.busyPages = 1;
        options.lookupTable.busyAnalyses = 2;
        device = std::make_unique<VirtualDevice>(options);
        QString error;
        ASSERT_TRUE(device->start(&error)) << error.toStdString();
        client = TestClient::connectTcp(device->tcpPort());
        ASSERT_TRUE(client.isOpen());
    }

    /// The answer's payload; empty when none came.
    std::string ask(const std::string& payload, char start = '%')
    {
        const std::uint16_t sequence = ++sequence_;
        client.send(payload, sequence, 1, start);
        const auto frame = client.receive();
        return frame && frame->sequence == sequence ? frame->payload : std::string();
    }
    /// Sends a control query again while the device answers busy; the answer after.
    std::string askUntilNotBusy(const std::string& payload, int* busy)
    {
        std::string answer;
        // Each retry sends the whole request with a new sequence number. A missing answer is an
        // empty string, which ends the loop and fails the caller's comparison. The counter is only
        // added to, so the caller resets it between steps.
        for (answer = ask(payload, '#'); answer == "1"; answer = ask(payload, '#')) {
            ++*busy;
        }
        return answer;
    }
    std::string vexaRead(std::uint16_t id) { return ask("?VR" + codec::uiHex(id) + "01"); }
    bool vexaWrite(std::uint16_t id, std::uint32_t value)
    {
        const std::uint16_t sequence = ++sequence_;
        client.send("VS" + codec::uiHex(id) + "01" + codec::ulHex(value), sequence);
        const auto frame = client.receive();
        return frame && frame->sequence == sequence && frame->isAck();
    }

    std::unique_ptr<VirtualDevice> device;
    TestClient client;
    std::uint16_t sequence_ = 0;
};

}  // namespace

TEST_F(VirtualDeviceLookupTable, DownloadsAnalysesRunsAndCancels)
{
    using Commands = LookupTableCommands;
    const std::vector<TableRecord> table = twoPageTable();
    int busy = 0;
    EXPECT_EQ(askUntilNotBusy(pageRequest(0, table), &busy), "2");
    EXPECT_EQ(askUntilNotBusy(pageRequest(1, table), &busy), "2");
    EXPECT_EQ(busy, 2) << "one busy answer per page";
    EXPECT_EQ(device->lookupTablePagesAccepted(), 2);
    // Index 42 is the end record, so this shows that the second page was stored behind the first
    // and not over it.
    EXPECT_EQ(device->lookupTableRecord(42), table[42]);

    busy = 0;
    EXPECT_EQ(askUntilNotBusy("?LT2", &busy), "0");
    EXPECT_EQ(busy, 2);
    // The answer 0 does not yet mean the status has changed, so it is polled.
    EXPECT_TRUE(waitUntil([&] { return vexaRead(Commands::kStatus) == codec::ulHex(3); }));

    // The id has to be the 5 that the table's info record carries.
    EXPECT_TRUE(vexaWrite(Commands::kTableId, 5));
    EXPECT_EQ(vexaRead(Commands::kTableId), codec::ulHex(5));
    EXPECT_TRUE(vexaWrite(Commands::kStart, 1));
    EXPECT_TRUE(waitUntil([&] { return vexaRead(Commands::kLine) == codec::ulHex(40); }))
        << "runs on to the wait in the second page";
    // The wait does not end by itself, so the table is sure to be still running when these values
    // are read.
    EXPECT_EQ(vexaRead(Commands::kStatus), codec::ulHex(4));
    EXPECT_EQ(device->parameterValue(pid::kOutputEnable), 1.0);
    EXPECT_EQ(device->deviceStatus(), DeviceStatus::Run);

    EXPECT_TRUE(vexaWrite(Commands::kCancel, 1));
    // Cancelling brings back the status from before the start, and no new analysis is requested.
    EXPECT_EQ(vexaRead(Commands::kStatus), codec::ulHex(3));
    EXPECT_EQ(device->lookupTableStatus(), table_status::kReady);
}
