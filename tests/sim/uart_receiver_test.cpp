#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/frame_codec.h"
#include "sim/request_codec.h"
#include "sim/uart_receiver.h"

using namespace soltara::sim;
namespace codec = soltara::link;

TEST(UartReceiver, EqualSpeedsPassEveryByte)
{
    std::string every;
    for (int b = 0; b < 256; ++b) {
        every.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(uartReceive(every, 57600, 57600), every);
}

TEST(UartReceiver, OtherSpeedsGiveWhatTheBitsSay)
{
    // Worked out bit by bit: start bit 0, data bits least significant first, stop bit 1; the
    // receiver samples in the middle of its own bits, from the falling edge of a start bit on.
    struct Case
    {
        std::string sent;
        std::uint32_t sendBaud;
        std::uint32_t receiveBaud;
        std::string received;
    };
    const Case cases[] = {
        // Twice as fast: the first data sample still falls in the start bit, the rest in bits 0-3.
        {"\xFF", 9600, 19200, "\xFE"},
        // Two thirds as fast: data samples at sent bits 2.25, 3.75, ..., 12.75 → 0,0,0,0,0,1,1,1.
        {std::string(1, '\0'), 14400, 9600, "\xE0"},
        // 17 times as fast: every falling edge of '%' (0x25) starts a byte whose stop bit is still
        // low, a framing error that arrives as 0: the start bit and after data bits 0, 2 and 5.
        {"%", 57600, 1000000, std::string(4, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sendBaud << " -> " << c.receiveBaud);
        EXPECT_EQ(uartReceive(c.sent, c.sendBaud, c.receiveBaud), c.received);
    }
}

TEST(UartReceiver, ARequestAtTheOtherSpeedIsNoRequest)
{
    const std::string request = codec::buildRequestFrame('%', 1, "?VI", 7)->bytes;
    for (const auto& [send, receive] : {std::pair{57600u, 1000000u}, std::pair{1000000u, 57600u},
                                        std::pair{57600u, 115200u}, std::pair{115200u, 57600u}}) {
        SCOPED_TRACE(testing::Message() << send << " -> " << receive);
        const std::string received = uartReceive(request, send, receive);
        EXPECT_FALSE(received.empty());
        RequestParser parser;
        std::vector<Request> requests;
        parser.feed(received, requests);
        for (const Request& r : requests) {
            EXPECT_FALSE(r.crcValid) << r.raw;
        }
    }
}
