#pragma once

#include <cstdint>

#include <QLocale>
#include <QString>

namespace soltara::presentation {

/// What a value label shows and what its tag holds (the value other parts read).
struct ShownValue
{
    QString text;
    QString tag;
};

/// The display of one device value read for a value entry: `type` from the limit cache,
/// `raw` the 32 bits the device sent, `factor` and `nbDeci` from the binding entry.
ShownValue formatDeviceValue(std::uint8_t type, std::uint32_t raw, double factor, int nbDeci,
                             const QLocale& locale = QLocale());

}  // namespace soltara::presentation
