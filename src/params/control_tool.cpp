/*
 * Runs single read, write, limit and reset requests for a parameter the user types in, and writes
 * results and failures as text lines. An action fetches the typed fields, has typedAddress() check
 * id and instance, builds a payload and passes it to the device link. Reads decode the reply and
 * format it; writes share set(). Input that cannot be used gets a "Nothing sent" line before the
 * link is touched, and a failure gets a line only if the link survived it. The metadata read is
 * the exception: it takes its arguments from the caller and returns its result without a line.
 */
#include "params/control_tool.h"

#include <bit>
#include <charconv>
#include <stdexcept>

#include "common/number_format.h"
#include "link/device_link.h"

namespace soltara::params {
namespace {

// The routing replaces it with the configured device address; only 255 would mean broadcast.
constexpr std::uint8_t kDestination = 0;

// printf's %E, always with the C locale's point: the list shows raw device values, and the
// process locale that snprintf would use follows the user's region.
QString scientific(float value)
{
    // The longest finite float, such as -3.402823e+38, needs 13 characters, so the buffer has
    // ample room. to_chars writes no terminating zero, which is why the length is taken from the
    // returned pointer.
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::scientific, 6)
            .ptr;
    return QString::fromLatin1(text, end - text).toUpper();
}

// Reads the bits as two's complement: 0xFFFFFFFF is shown as -1.
QString integer(std::uint32_t bits) { return QString::number(static_cast<std::int32_t>(bits)); }

QString notSent(const char* field, const QString& text, const QString& expected)
{
    return QStringLiteral("Nothing sent: %1 \"%2\" is not %3").arg(QLatin1String(field), text, expected);
}

}  // namespace

QString valueLine(std::uint32_t bits)
{
    // The answer does not say which type the value has, so both readings are shown: 0x3F800000
    // gives "Float: 1.000000E+00, Int: 1065353216".
    return QStringLiteral("Float: %1, Int: %2").arg(scientific(std::bit_cast<float>(bits)), integer(bits));
}

QString limitsLine(const sParLimits& limits)
{
    if (limits.isFloat()) {
        return QStringLiteral("Float: %1, %2")
            .arg(scientific(std::bit_cast<float>(limits.min)), scientific(std::bit_cast<float>(limits.max)));
    }
    if (limits.isInteger()) {
        return QStringLiteral("Int: %1, %2").arg(integer(limits.min), integer(limits.max));
    }
    // Without a known type, such as with the default 255, the two limit words cannot be read as
    // numbers.
    return QStringLiteral("Unknown Type");
}

ControlTool::ControlTool(link::DeviceLink& deviceLink, std::function<TypedParameter()> typedFields,
                         std::function<void(const QString&)> addLine)
    : link(deviceLink), typed(std::move(typedFields)), showLine(std::move(addLine))
{}

void ControlTool::Control_ReadParameter()
{
    const auto address = typedAddress(typed());
    if (!address) {
        return;
    }
    const auto request = payload::readVexa(address->id, address->instance);
    const auto reply = link.Control_Query(request);
    if (!reply) {
        reportUnlessLost(request, reply.failure());
        return;
    }
    const auto bits = answer::value(*reply);
    // The device did answer here, so the link is kept; malformedAnswer() also puts the raw text
    // into the debug output.
    if (!bits) {
        reportFailure(request, malformedAnswer(link, request, *reply));
        return;
    }
    appendLine(valueLine(*bits));
}

// The number travels as its bit pattern, not rounded to an integer: a typed 1 is written as
// 0x3F800000, where Control_SetAsintParameter() would write 0x00000001.
void ControlTool::Control_SetAsFloatParameter()
{
    // Fetched once, so that the address and the value come from the same reading of the fields.
    const TypedParameter fields = typed();
    const auto address = typedAddress(fields);
    if (!address) {
        return;
    }
    const QString& text = fields.value;
    const auto value = numfmt::parseRegionalFloat(text);
    if (!value) {
        appendLine(notSent("Parameter Value", text, QStringLiteral("a number")));
        return;
    }
    set(payload::writeVexa(address->id, address->instance, std::bit_cast<std::int32_t>(*value)));
}

void ControlTool::Control_SetAsintParameter()
{
    const TypedParameter fields = typed();
    const auto address = typedAddress(fields);
    if (!address) {
        return;
    }
    const QString& text = fields.value;
    const auto value = numfmt::parseRegionalInt32(text);
    if (!value) {
        appendLine(notSent("Parameter Value", text, QStringLiteral("a 32-bit decimal integer")));
        return;
    }
    set(payload::writeVexa(address->id, address->instance, *value));
}

void ControlTool::Control_SendReset() { set(payload::reset()); }

void ControlTool::Control_ReadLimit()
{
    const auto address = typedAddress(typed());
    if (!address) {
        return;
    }
    const auto request = payload::readVexaLimits(address->id, address->instance);
    const auto reply = link.Control_Query(request);
    if (!reply) {
        reportUnlessLost(request, reply.failure());
        return;
    }
    const auto limits = answer::limits(*reply);
    if (!limits) {
        reportFailure(request, malformedAnswer(link, request, *reply));
        return;
    }
    appendLine(limitsLine(*limits));
}

Result<std::string> ControlTool::Control_ReadMetaData(std::uint32_t ParamId, std::uint32_t ParamInst,
                                                      std::size_t maxLength)
{
    auto reply = link.Control_Query(payload::describeVexa(ParamId, ParamInst));
    if (!reply) {
        // The failure goes to the caller as it is; no line is added to the list.
        return reply;
    }
    // An answer shorter than the maximum is returned whole, and an empty one stays empty.
    return reply->substr(0, maxLength);
}

std::optional<ControlTool::Address> ControlTool::typedAddress(const TypedParameter& fields)
{
    // Out-of-range numbers are refused rather than cut to their low bits: 65537 would reach id 1.
    const QString& idText = fields.id;
    const auto id = numfmt::parseRegionalUInt32(idText);
    // The id is checked first, so when both fields are wrong only the id gets a line.
    if (!id || *id > kMaxVexaId) {
        appendLine(notSent("Parameter ID", idText, QStringLiteral("a decimal number from 0 to 65535")));
        return std::nullopt;
    }
    const QString& instanceText = fields.instance;
    const auto instance = numfmt::parseRegionalUInt32(instanceText);
    // The payload keeps only the low byte of the instance, so 256 would otherwise address instance
    // 0.
    if (!instance || *instance > kMaxInstance) {
        appendLine(
            notSent("Parameter Instance", instanceText, QStringLiteral("a decimal number from 0 to 255")));
        return std::nullopt;
    }
    return Address{*id, *instance};
}

// A successful write adds no line here; only a failure that leaves the link up is reported.
void ControlTool::set(const std::string& payload)
{
    const auto written = link.Control_Set(kDestination, payload);
    if (!written) {
        reportUnlessLost(payload, written.failure());
    }
}

void ControlTool::reportUnlessLost(const std::string& payload, const Failure& failure)
{
    if (!failure.endsLink()) {
        reportFailure(payload, failure);
    }
}

void ControlTool::reportFailure(const std::string& payload, const Failure& failure)
{
    // The payload comes first so that the line shows which request failed; a failed reset starts
    // with "RS: ".
    appendLine(QStringLiteral("%1: %2").arg(QString::fromStdString(payload), failure.text()));
}

void ControlTool::appendLine(const QString& line) { showLine(line); }

}  // namespace soltara::params
