// libFuzzer target: arbitrary bytes through the receive assembler must never crash or overrun,
// and a well-formed answer built from the same bytes must decode back to its payload.
#include <cstdlib>
#include <string>

#include "link/frame_codec.h"

using namespace soltara::link;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FrameDecoder decoder;
    for (std::size_t i = 0; i < size; ++i) {
        if (decoder.decode_data_frame(data[i]) == 1) {
            if (decoder.takeFrame()) {
                const auto payload = decoder.framePayload();
                // An answer has at least one payload character, because 11 characters without
                // payload form an acknowledgement. The upper limit leaves room for those same 11
                // framing characters.
                if (payload.size() < 1 || payload.size() > kFrameBufferSize - 11 ||
                    decoder.USB_FrameData[payload.size()] != '\0') {
                    std::abort();
                }
            }
            // Taken after every completion, since an acknowledgement left waiting makes the
            // decoder drop the next one.
            decoder.takeAck();
        }
    }

    std::string payload;
    for (std::size_t i = 0; i < size && payload.size() < kMaxRequestPayload; ++i) {
        const char c = static_cast<char>(data[i]);
        // A start character would restart the decoder and a carriage return would end the frame
        // early, so a payload with either could not come back whole.
        if (c != kDeviceStart && c != kFrameEnd && c != '\0') {
            payload.push_back(c);
        }
    }
    if (payload.empty()) {
        return 0;
    }
    // The loop above stops at kMaxRequestPayload, the longest payload for which a frame is built.
    const auto frame = buildRequestFrame(kDeviceStart, 7, payload, 0xBEEF);
    FrameDecoder roundTrip;
    int completed = 0;
    for (char c : frame->bytes) {
        completed += roundTrip.decode_data_frame(static_cast<std::uint8_t>(c));
    }
    if (completed != 1 || !roundTrip.takeFrame() || roundTrip.framePayload() != payload ||
        roundTrip.USB_FrameAdress != 7 || roundTrip.USB_FrameSequenceNr != 0xBEEF) {
        std::abort();
    }
    return 0;
}
