#pragma once

#include <QString>
#include <QStringList>

namespace soltara::presentation {

/// The items of a choice entry's list, by its value label's name, without the empty "no change" item
/// the list starts with: item k stands for device value k. Empty for a name that is no choice entry
/// and for the lists filled when the device is known (the excitation currents).
QStringList choiceItems(const QString& labelName);

}  // namespace soltara::presentation
