// Any bytes as the user's settings file, then the pass-phrase load and login check: afterwards every
// stored phrase is a well-formed hash, a hash that was in the file stays as it was, a value that is
// not one text is never replaced by a hash, and the phrase that was there in plain text (or the
// default of a missing one) logs in at its level or a lower one.
// Iteration counts in the input are cut to one digit so that a check stays fast.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "app/pass_phrases.h"
#include "common/file_reader.h"

namespace {

using soltara::AccessLevel;
using soltara::PassPhrases;

constexpr int kMaxIterations = 64;

void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

QByteArray smallIterations(QByteArray file)
{
    static const QRegularExpression count(QStringLiteral("(pbkdf2-sha256\\$[^$0-9]*)[0-9]*([0-9])"));
    return QString::fromLatin1(file).replace(count, QStringLiteral("\\1\\2")).toLatin1();
}

/// Whether checking a phrase against `stored` stays cheap (escapes in the file can hide a count).
bool cheap(const QString& stored)
{
    return !PassPhrases::isHash(stored) || stored.section(QLatin1Char('$'), 1, 1).toInt() <= kMaxIterations;
}

/// The phrases as the file on disk holds them: read through a copy, because QSettings keeps what it
/// has read of a path in the process.
std::array<QVariant, 3> phrasesIn(const QString& path)
{
    static unsigned copies = 0;
    const QString copy = QStringLiteral("%1.copy-%2").arg(path).arg(++copies);
    check(QFile::copy(path, copy));
    std::array<QVariant, 3> values;
    {
        QSettings settings(copy, QSettings::IniFormat);
        settings.beginGroup(QLatin1String(PassPhrases::kGroup));
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = settings.value(QLatin1String(PassPhrases::kKeys[i]));
        }
    }
    QFile::remove(copy);
    return values;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

/// Whether a setting is missing or one text, as a phrase should be.
bool text(const QVariant& value) { return !value.isValid() || value.userType() == QMetaType::QString; }

int levelIndex(AccessLevel level) { return static_cast<int>(level); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_pass_phrases";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    // In memory where there is such a folder: QSettings syncs every file it writes.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_pass_phrases-XXXXXX")
                                 : QString());
    static const bool quiet = [] {
        // Every malformed file is reported as not written; the checks below say what matters.
        QLoggingCategory::setFilterRules(QStringLiteral("svc.app.warning=false"));
        return true;
    }();
    (void)quiet;
    static unsigned serial = 0;

    if (size > static_cast<std::size_t>(soltara::fileLimit::kPassPhrases)) {
        return 0;  // not read at all: a case of its own in the tests
    }
    FuzzedDataProvider input(data, size);
    const QString phrase = QString::fromUtf8(input.ConsumeRandomLengthString(32));
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    // A new file each time: QSettings keeps what it read of a path.
    const QString path = dir.filePath(QStringLiteral("settings-%1.conf").arg(++serial));
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly));
        file.write(smallIterations(bytes));
    }
    const QByteArray written = contentOf(path);
    const auto before = phrasesIn(path);
    PassPhrases phrases(path, 2);
    phrases.load();
    // A file QSettings cannot write back (it found a format error in it) stays as it was.
    const bool kept = contentOf(path) == written;
    const auto after = kept ? before : phrasesIn(path);

    bool fast = true;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const QString stored = after[i].toString();
        fast = fast && cheap(stored);
        if (!text(before[i])) {
            // Written, but not as one text (a list at an unquoted comma): it is left, never replaced
            // by a hash. (QSettings may write it back in its own way.)
            check(!text(after[i]) || after[i] == before[i]);
            continue;
        }
        check(kept || PassPhrases::isHash(stored));
        const QString old = before[i].toString();
        if (before[i].isValid() && PassPhrases::isHash(old)) {
            check(stored == old);
        }
    }
    if (fast) {
        for (std::size_t i = 0; i < after.size(); ++i) {
            const QString plain = !before[i].isValid() ? QLatin1String(PassPhrases::kDefaults[i])
                                  : !text(before[i])   ? QString()
                                  : PassPhrases::isHash(before[i].toString()) ? QString()
                                                                              : before[i].toString();
            if (!plain.isEmpty()) {
                const auto level = phrases.match(plain);
                check(level && levelIndex(*level) <= static_cast<int>(i));
            }
        }
        phrases.match(phrase);
        for (const QVariant& stored : after) {
            PassPhrases::verify(phrase, stored.toString());
        }
    }
    QFile::remove(path);
    return 0;
}
