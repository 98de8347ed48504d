/*
 * Turns a Failure into message text, adding the error code only to a refusal that has one;
 * NoAnswer leaves the switch for the final return.
 */
#include "link/result.h"

namespace soltara::link {

QString Failure::text() const
{
    switch (kind) {
        case Refused:
            return refusalCode ? QStringLiteral("refused by the device (error code %1)").arg(*refusalCode)
                               : QStringLiteral("refused by the device");
        case Garbled:
            return QStringLiteral("malformed answer from the device");
        case NoAnswer:
            break;
    }
    return QStringLiteral("no answer from the device");
}

}  // namespace soltara::link
