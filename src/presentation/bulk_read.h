#pragma once

#include <cstddef>
#include <vector>

namespace soltara::link {
class DeviceLink;
}

namespace soltara::presentation {

class ParameterSet;

/// The bulk read list of one walk over the parameter set: the entries to read, read with as few
/// "?PX" requests as possible and shown in the set.
class BulkRead
{
public:
    static constexpr std::size_t kCapacity = 1000;
    static constexpr std::size_t kBatchSize = 50;

    BulkRead(link::DeviceLink& link, ParameterSet& set);

    /// Empties the list (`BulkParIndex` = 0).
    void clear();
    /// Appends the entry with this index in the set.
    void add(std::size_t index);

    std::size_t size() const { return indices.size(); }

    /// Reads every entry in batches of 50 and shows its value in the set. A failed batch calls
    /// `CommError` and stops; entries not yet read keep their values.
    void BulkParMultipleValues();

private:
    link::DeviceLink& link;
    ParameterSet& set;
    std::vector<std::size_t> indices;
};

}  // namespace soltara::presentation
