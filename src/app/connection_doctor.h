#pragma once

#include <optional>

#include <QDialog>
#include <QString>

#include "doctor/connection_facts.h"

class QPlainTextEdit;

namespace soltara {

namespace doctor {
class TcpProbe;
}

/// What the doctor looks at: the port named with /Port, else every bridge; and the device's
/// Ethernet address, when one is in use.
struct DoctorSubject
{
    std::optional<QString> port;
    std::optional<QString> host;
    bool hostConnectedHere = false;  ///< this program is connected to the host now
};

/// The facts for `subject` on this system (the trees below $SOLTARA_SYSTEM_ROOT when set); the
/// TCP attempt is not made yet.
doctor::ConnectionFacts gatherConnectionFacts(const DoctorSubject& subject);

/// "/Doctor": prints the report to standard output; 0 when no finding is a problem, else 1.
int runConnectionDoctor(const DoctorSubject& subject);

/// The report in a window of its own that stays open beside the main window; the TCP attempt runs
/// in the background and the report is shown again when it ends.
class ConnectionDoctorWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ConnectionDoctorWindow(QWidget* parent = nullptr);
    ~ConnectionDoctorWindow() override;

    /// Gathers the facts anew and shows them.
    void check(const DoctorSubject& subject);

    QString reportText() const;

private:
    void display(const doctor::ConnectionFacts& facts);

    QPlainTextEdit* report;
    doctor::TcpProbe* probe;
    doctor::ConnectionFacts shown;
    DoctorSubject lastSubject;
};

}  // namespace soltara
