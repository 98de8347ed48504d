// Any bytes from a station, in chunks the input chooses, through the request assembler and the command
// dispatcher: a request's message holds no ">" or CR and stays within the bound, the assembler keeps
// no more than the bound while it has no complete request, and every request gets one reply line with
// one part per command (none, or two, for the commands that add so many). Runs of one byte reach the
// bound with short inputs.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "feature/command_dispatcher.h"
#include "remote/request_assembler.h"

namespace {

using soltara::feature::CommandDispatcher;
using soltara::remote::RequestAssembler;
namespace reply = soltara::feature::reply;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

CommandDispatcher& dispatcher()
{
    static CommandDispatcher commands;
    static const bool registered = [] {
        commands.add(QStringLiteral("Echo"), [](const QStringList& fields) {
            commands.DuViTCP_AddTxMessage(reply::text(fields.join(QLatin1Char('|'))));
        });
        commands.add(QStringLiteral("Quiet"), [](const QStringList&) {});
        commands.add(QStringLiteral("Two"), [](const QStringList& fields) {
            commands.DuViTCP_AddTxMessage(reply::linkState());
            commands.DuViTCP_AddTxMessage(fields.value(1));
        });
        // A part worded when the reply goes out, from outside text.
        commands.add(QStringLiteral("Later"), [](const QStringList& fields) {
            commands.addDeferredPart(
                [text = fields.value(1)](const soltara::feature::LinkStatus&) { return text; });
        });
        return true;
    }();
    (void)registered;
    return commands;
}

/// The reply parts the message's commands add.
qsizetype expectedParts(const QString& message)
{
    qsizetype parts = 0;
    for (const QString& command : message.split(QLatin1Char('<'))) {
        const QString name = command.section(QLatin1Char('|'), 0, 0);
        parts += command.contains(QChar(0))       ? 1
                 : name == QLatin1String("Quiet") ? 0
                 : name == QLatin1String("Two")   ? 2
                                                  : 1;
    }
    return parts;
}

void checkReply(const QByteArray& bytes, qsizetype parts)
{
    check(bytes.endsWith("\r\n") && bytes.indexOf('\r') == bytes.size() - 2 &&
          bytes.indexOf('\n') == bytes.size() - 1);
    for (const char c : bytes) {
        check(static_cast<unsigned char>(c) < 0x80);
    }
    if (parts == 0) {
        check(bytes == "\r\n");
    } else {
        check(bytes.startsWith('>') && bytes.count('<') == parts - 1);
        check(!bytes.contains(soltara::feature::kLinkStatePlaceholder));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    RequestAssembler assembler;
    while (input.remaining_bytes() > 0) {
        std::string bytes;
        if (input.ConsumeBool()) {
            const auto chunk = input.ConsumeIntegralInRange<std::size_t>(1, 1024);
            bytes = input.ConsumeBytesAsString(chunk);
        } else {
            // A run of one byte, its length on a log scale up to past the bound: long requests from
            // short inputs.
            const char filler = input.ConsumeIntegral<char>();
            const int bits = input.ConsumeIntegralInRange(0, 16);
            const std::size_t length = (std::size_t{1} << bits) + input.ConsumeIntegralInRange<std::size_t>(
                                                                      0, (std::size_t{1} << bits) - 1);
            bytes.assign(length, filler);
        }
        assembler.append(QByteArray::fromStdString(bytes));
        if (bytes.find('\r') == std::string::npos) {
            check(assembler.pendingSize() <= RequestAssembler::kMaxPending);
        }
        while (const auto request = assembler.takeRequest()) {
            if (request->tooLong) {
                check(request->message.isEmpty());
                dispatcher().refuse(reply::exception(QStringLiteral("request too long")));
                checkReply(dispatcher().finishReply({}), 1);
                continue;
            }
            const QString& message = request->message;
            check(!message.contains(QLatin1Char('>')) && !message.contains(QLatin1Char('\r')) &&
                  message.size() < RequestAssembler::kMaxPending);
            dispatcher().ProcessMessage(message);
            checkReply(dispatcher().finishReply({true, false}), expectedParts(message));
        }
    }
    return 0;
}
