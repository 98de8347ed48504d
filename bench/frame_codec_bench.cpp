// Cost of the codec per frame: building a request and decoding a full-size answer.
#include <benchmark/benchmark.h>

#include <string>

#include "link/frame_codec.h"

using namespace soltara::link;

static void BM_BuildRequest(benchmark::State& state)
{
    // Built once outside the loop, so only the framing is timed. The sequence number changes on
    // every pass and wraps from 65535 to 0.
    const std::string payload = "?PR" + ulHex(0x01020047) + ucHex(1);
    std::uint16_t seq = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(buildRequestFrame(kServiceStart, 1, payload, ++seq));
    }
}
BENCHMARK(BM_BuildRequest);

static void BM_DecodeAnswer(benchmark::State& state)
{
    // The checksum is computed over the whole body, leading "!" included, and the carriage return
    // ends the frame. One decoder serves all iterations, so each finished frame is taken out
    // before the next begins.
    const std::string body = "!010001" + std::string(static_cast<std::size_t>(state.range(0)), 'A');
    const std::string frame = body + uiHex(crc16(body)) + "\r";
    FrameDecoder decoder;
    for (auto _ : state) {
        for (char c : frame) {
            decoder.decode_data_frame(static_cast<std::uint8_t>(c));
        }
        benchmark::DoNotOptimize(decoder.takeFrame());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_DecodeAnswer)->Arg(8)->Arg(400)->Arg(589);
