#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace soltara::doctor {

/// What opening a port for reading and writing gave.
struct OpenCheck
{
    bool opened = false;
    bool terminal = false;  ///< the node is a terminal, so a serial line can be set up on it
    int error = 0;          ///< errno when it did not open
    QString errorText;
};

/// The facts about this user and the device nodes that a file tree in a test cannot give: the
/// process's groups, a node's owning group and whether the node opens.
class SystemAccess
{
public:
    virtual ~SystemAccess() = default;
    /// Opens the node for reading and writing without making it the controlling terminal, and closes
    /// it again at once.
    virtual OpenCheck tryOpen(const QString& node) const = 0;
    /// The name of the group that owns the node, or nothing when the node cannot be looked at.
    virtual std::optional<QString> owningGroup(const QString& node) const = 0;
    /// The groups this process runs with: the ones a port's permission is checked against.
    virtual QStringList userGroups() const = 0;
    /// The groups the user database gives this user now; a group added since the session began is
    /// here but not in `userGroups`.
    virtual QStringList accountGroups() const = 0;
    virtual QString userName() const = 0;
    virtual bool isRoot() const = 0;
    virtual qint64 ownPid() const = 0;
};

/// The running system.
class RealSystemAccess : public SystemAccess
{
public:
    OpenCheck tryOpen(const QString& node) const override;
    std::optional<QString> owningGroup(const QString& node) const override;
    QStringList userGroups() const override;
    QStringList accountGroups() const override;
    QString userName() const override;
    bool isRoot() const override;
    qint64 ownPid() const override;
};

}  // namespace soltara::doctor
