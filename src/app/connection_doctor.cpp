/*
 * Gathers facts about a connection and turns them into a report, for the command line and for a
 * window. Both ways start with gatherConnectionFacts() and differ in the TCP probe:
 * runConnectionDoctor() probes first and prints one report, while the window shows a report at
 * once and renews it when the probe's signal arrives. The window keeps the last facts and the last
 * subject, which the late probe result and "Check Again" build on.
 */
#include "app/connection_doctor.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/version.h"
#include "doctor/diagnosis.h"
#include "doctor/system_access.h"
#include "doctor/tcp_probe.h"

namespace soltara {
namespace {

// The diagnosis is made anew from the facts at each call, so after a change to the facts it is
// enough to call this again.
QString fullReport(const doctor::ConnectionFacts& facts)
{
    return QStringLiteral("Connection doctor, soltara-service %1\n\n").arg(programVersionText()) +
           doctor::reportText(doctor::diagnose(facts));
}

}  // namespace

doctor::ConnectionFacts gatherConnectionFacts(const DoctorSubject& subject)
{
    const doctor::RealSystemAccess access;
    // applicationFilePath() needs a QCoreApplication object, so the command line run must create
    // one too.
    const doctor::FactGatherer gatherer(
        doctor::Roots::fromEnvironment(), access,
        doctor::FactGatherer::udevRuleBeside(QCoreApplication::applicationFilePath()));
    doctor::ConnectionFacts facts = gatherer.gather(subject.port, subject.host);
    if (facts.tcp) {
        // The gatherer is given only port and host, so whether this program holds the connection
        // has to come from the caller.
        facts.tcp->connectedHere = subject.hostConnectedHere;
    }
    return facts;
}

int runConnectionDoctor(const DoctorSubject& subject)
{
    doctor::ConnectionFacts facts = gatherConnectionFacts(subject);
    // A host this program is already connected to is not probed, nor is an invalid one; the
    // outcome then stays as gathered.
    if (facts.tcp && facts.tcp->valid && !facts.tcp->connectedHere) {
        facts.tcp->outcome = doctor::TcpProbe::probe(facts.tcp->host, facts.tcp->port, &facts.tcp->detail);
    }
    // The converted bytes are a temporary that lives until the end of this statement, long enough
    // for fputs().
    std::fputs(fullReport(facts).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
    // The exit code is 1 for a problem and 0 for none, judged from the facts after the probe.
    return doctor::hasProblem(doctor::diagnose(facts)) ? 1 : 0;
}

ConnectionDoctorWindow::ConnectionDoctorWindow(QWidget* parent)
    : QDialog(parent), report(new QPlainTextEdit), probe(new doctor::TcpProbe(this))
{
    setObjectName(QStringLiteral("dialog_ConnectionDoctor"));
    setWindowTitle(QStringLiteral("Connection Doctor"));
    // Beside the main window, never in its way: the service cycle goes on while it is open.
    setModal(false);
    report->setObjectName(QStringLiteral("textBox_ConnectionDoctorReport"));
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* again = buttons->addButton(QStringLiteral("Check Again"), QDialogButtonBox::ActionRole);
    again->setObjectName(QStringLiteral("button_ConnectionDoctorAgain"));
    connect(again, &QPushButton::clicked, this, [this] { check(lastSubject); });
    // Close only hides the window, so its report and a running probe are kept.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report, 1);
    layout->addWidget(buttons);
    resize(760, 420);

    connect(probe, &doctor::TcpProbe::finished, this,
            [this](doctor::TcpOutcome outcome, const QString& detail) {
                // A check without a TCP part may have replaced the facts since the probe started;
                // its result is then dropped.
                if (shown.tcp) {
                    shown.tcp->outcome = outcome;
                    shown.tcp->detail = detail;
                    display(shown);
                }
            });
}

ConnectionDoctorWindow::~ConnectionDoctorWindow() = default;

void ConnectionDoctorWindow::check(const DoctorSubject& subject)
{
    lastSubject = subject;
    // Comes before the probe, so there is something to read while it runs, and because display()
    // sets the facts tested next.
    display(gatherConnectionFacts(subject));
    if (shown.tcp && shown.tcp->valid && !shown.tcp->connectedHere) {
        probe->start(shown.tcp->host, shown.tcp->port);
    }
}

QString ConnectionDoctorWindow::reportText() const { return report->toPlainText(); }

void ConnectionDoctorWindow::display(const doctor::ConnectionFacts& facts)
{
    // The probe's handler passes this same object, so the assignment may be to itself; the text is
    // still rebuilt.
    shown = facts;
    report->setPlainText(fullReport(facts));
}

}  // namespace soltara
