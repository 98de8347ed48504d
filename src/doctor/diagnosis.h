#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "doctor/connection_facts.h"

namespace soltara::doctor {

struct Finding
{
    enum Severity { Ok, Problem };
    Severity severity = Ok;
    QString text;
    /// For a problem: commands that fix it, each one on its own (alternatives, best first).
    QStringList fixes;
};

/// Turns the facts into findings, in the order a user would work through them.
QList<Finding> diagnose(const ConnectionFacts& facts);

bool hasProblem(const QList<Finding>& findings);

/// The findings as plain text, one per paragraph, with a closing count of the problems.
QString reportText(const QList<Finding>& findings);

}  // namespace soltara::doctor
