#include "presentation/bulk_read.h"

#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "params/limit_cache.h"
#include "params/parameter_payloads.h"
#include "presentation/value_format.h"

Q_LOGGING_CATEGORY(lcPresentation, "svc.presentation")

namespace soltara::presentation {

BulkRead::BulkRead(link::DeviceLink& deviceLink, const params::LimitCache& cache)
    : link(deviceLink), limits(cache)
{
    records.reserve(kCapacity);
}

void BulkRead::clear() { records.clear(); }

void BulkRead::addValue(std::uint32_t parId, std::int32_t inst, double factor, std::int32_t nbDeci,
                        QLabel* label)
{
    if (records.size() >= kCapacity) {
        qCWarning(lcPresentation) << "bulk read list full; record dropped" << Qt::hex << parId;
        return;
    }
    records.push_back({inst, parId, factor, nbDeci, 1, 0, label, nullptr});
}

void BulkRead::addChoice(std::uint32_t parId, std::int32_t inst, std::int32_t offset, QLabel* label,
                         QComboBox* items)
{
    if (records.size() >= kCapacity) {
        qCWarning(lcPresentation) << "bulk read list full; record dropped" << Qt::hex << parId;
        return;
    }
    records.push_back({inst, parId, 1, 0, 2, offset, label, items});
}

void BulkRead::BulkParMultipleValues()
{
    for (std::size_t first = 0; first < records.size(); first += kBatchSize) {
        const std::size_t count = std::min(kBatchSize, records.size() - first);
        std::vector<params::ParameterAddress> batch;
        batch.reserve(count);
        for (std::size_t i = first; i < first + count; ++i) {
            batch.push_back({records[i].parId, static_cast<std::uint8_t>(records[i].inst)});
        }
        const auto answer = link.Service_Query(params::payload::readSeveral(batch));
        if (!answer) {
            link.CommError();  // a refused batch too: the walk cannot go on without its values
            return;
        }
        // A short or malformed answer is a failed batch, never a row of zeros.
        const auto values = link::strictHexFields(*answer, count, 8);
        if (!values) {
            link.notifier().DebugMsg(QStringLiteral("Malformed answer to a bulk read"));
            link.CommError();
            return;
        }
        for (std::size_t k = 0; k < count; ++k) {
            show(records[first + k], (*values)[k]);
        }
    }
}

void BulkRead::show(const sBulkParRecords& record, std::uint32_t raw) const
{
    if (!record.label) {
        return;
    }
    if (record.kind == 1) {
        const auto limit =
            limits.PAR_LimitStoreGetLimit(record.parId, static_cast<std::uint8_t>(record.inst));
        const auto shown = formatDeviceValue(limit.type, raw, record.factor, record.nbDeci);
        record.label->setText(shown.text);
        record.label->setProperty("tag", shown.tag);
        return;
    }
    const long long index = static_cast<long long>(static_cast<std::int32_t>(raw)) - record.offset + 1;
    if (record.combo && index >= 0 && index < record.combo->count()) {
        record.label->setText(record.combo->itemText(static_cast<int>(index)));
    } else {
        record.label->setText(QStringLiteral("ERROR!"));
    }
}

}  // namespace soltara::presentation
