/*
 * Collects set indices during a walk and turns them into batched device queries. The caller clears
 * the list, adds entries and then calls `BulkParMultipleValues`, which leaves the list filled.
 */
#include "presentation/bulk_read.h"

#include <QLoggingCategory>

#include "common/notifier.h"
#include "link/answer_reader.h"
#include "link/device_link.h"
#include "params/parameter_payloads.h"
#include "presentation/parameter_set.h"

Q_LOGGING_CATEGORY(lcPresentation, "svc.presentation")

namespace soltara::presentation {

BulkRead::BulkRead(link::DeviceLink& deviceLink, ParameterSet& parameterSet)
    : link(deviceLink), set(parameterSet)
{
    indices.reserve(kCapacity);
}

void BulkRead::clear() { indices.clear(); }

void BulkRead::add(std::size_t index)
{
    // A full list drops the entry with a warning instead of growing, so its shown value is not
    // refreshed by this walk.
    if (indices.size() >= kCapacity) {
        qCWarning(lcPresentation) << "bulk read list full; entry dropped" << set.at(index).name();
        return;
    }
    indices.push_back(index);
}

void BulkRead::BulkParMultipleValues()
{
    for (std::size_t first = 0; first < indices.size(); first += kBatchSize) {
        // The last batch takes the rest: 120 entries are read as 50, 50 and 20.
        const std::size_t count = std::min(kBatchSize, indices.size() - first);
        std::vector<params::ParameterAddress> batch;
        batch.reserve(count);
        for (std::size_t i = first; i < first + count; ++i) {
            const BindingEntry& binding = *set.at(indices[i]).binding;
            batch.push_back({binding.ParID, binding.Inst});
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
            // Answers are matched by position alone, so the batch must keep the order of
            // `indices`. Values are shown only after the whole batch has been checked.
            set.showDeviceValue(indices[first + k], (*values)[k]);
        }
    }
}

}  // namespace soltara::presentation
