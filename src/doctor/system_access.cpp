/*
 * Asks the operating system about device nodes and about the user the process runs as, afresh on
 * each call and with nothing kept in between. Group ids from a node, from the process and from the
 * user database all go through one helper, so the resulting lists can be compared by name. User
 * and group checks use the effective ids.
 */
#include "doctor/system_access.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>

namespace soltara::doctor {
namespace {

// A group without an entry in the database becomes its number in decimal, such as "1005", so the
// result still identifies it.
QString groupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

}  // namespace

OpenCheck RealSystemAccess::tryOpen(const QString& node) const
{
    OpenCheck check;
    // Non-blocking: a modem line without carrier would otherwise hold the open.
    const int fd = ::open(QFile::encodeName(node).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Taken before any other call, since a later one may overwrite errno.
        check.error = errno;
        check.errorText = QString::fromLocal8Bit(std::strerror(check.error));
        return check;
    }
    check.opened = true;
    check.terminal = ::isatty(fd) == 1;
    ::close(fd);
    return check;
}

std::optional<QString> RealSystemAccess::owningGroup(const QString& node) const
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(node).constData(), &info) != 0) {
        return std::nullopt;
    }
    return groupName(info.st_gid);
}

QStringList RealSystemAccess::userGroups() const
{
    // The effective group is put in by hand because getgroups may leave it out; the check below
    // keeps it from appearing twice.
    QStringList names{groupName(::getegid())};
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> ids(static_cast<std::size_t>(count));
        const int got = ::getgroups(count, ids.data());
        // If the second getgroups fails it returns -1, the loop does not run and only the
        // effective group is reported.
        for (int i = 0; i < got; ++i) {
            const QString name = groupName(ids[static_cast<std::size_t>(i)]);
            if (!names.contains(name)) {
                names << name;
            }
        }
    }
    return names;
}

QStringList RealSystemAccess::accountGroups() const
{
    const passwd* entry = ::getpwuid(::geteuid());
    if (entry == nullptr) {
        return {};
    }
    // Copied out because the entry lies in static storage that a later user lookup may overwrite.
    const QByteArray name(entry->pw_name);
    const gid_t primary = entry->pw_gid;
    int count = 64;
    std::vector<gid_t> ids(static_cast<std::size_t>(count));
    // With too little room the call fails and stores the number needed in count: for 70 groups the
    // list grows from 64 to 70 and the second call fills it.
    if (::getgrouplist(name.constData(), primary, ids.data(), &count) < 0) {
        ids.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(name.constData(), primary, ids.data(), &count) < 0) {
            return {};
        }
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << groupName(ids[static_cast<std::size_t>(i)]);
    }
    return names;
}

QString RealSystemAccess::userName() const
{
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

bool RealSystemAccess::isRoot() const { return ::geteuid() == 0; }

qint64 RealSystemAccess::ownPid() const { return ::getpid(); }

}  // namespace soltara::doctor
