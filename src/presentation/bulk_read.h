#pragma once

#include <cstdint>
#include <vector>

class QComboBox;
class QLabel;

namespace soltara::link {
class DeviceLink;
}
namespace soltara::params {
class LimitCache;
}

namespace soltara::presentation {

/// The bulk read list of one walk over the binding table: the entries to read, read with as few
/// "?PX" requests as possible and shown in their labels.
class BulkRead
{
public:
    static constexpr std::size_t kCapacity = 1000;
    static constexpr std::size_t kBatchSize = 50;

    BulkRead(link::DeviceLink& link, const params::LimitCache& limits);

    /// Empties the list (`BulkParIndex` = 0).
    void clear();
    /// Appends a value record (from a value entry).
    void addValue(std::uint32_t parId, std::int32_t inst, double factor, std::int32_t nbDeci, QLabel* label);
    /// Appends a choice record (from a choice entry).
    void addChoice(std::uint32_t parId, std::int32_t inst, std::int32_t offset, QLabel* label,
                   QComboBox* items);

    std::size_t size() const { return records.size(); }

    /// Reads every record in batches of 50 and updates its label. A failed batch calls
    /// `CommError` and stops; labels not yet updated keep their texts.
    void BulkParMultipleValues();

private:
    struct sBulkParRecords
    {
        std::int32_t inst = 0;
        std::uint32_t parId = 0;
        double factor = 1;
        std::int32_t nbDeci = 0;
        std::int32_t kind = 0;  ///< 1 value record, 2 choice record
        std::int32_t offset = 0;
        QLabel* label = nullptr;
        QComboBox* combo = nullptr;
    };

    void show(const sBulkParRecords& record, std::uint32_t raw) const;

    link::DeviceLink& link;
    const params::LimitCache& limits;
    std::vector<sBulkParRecords> records;
};

}  // namespace soltara::presentation
