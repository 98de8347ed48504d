/*
 * Keeps one salted hash per access level and checks login phrases against them. load() fills the
 * array from the settings file, turning plain or missing entries into hashes on the way, and must
 * run before match() can succeed. match() tries the levels in order through verify(), which parses
 * the stored text and derives a key again with the salt and iteration count found there. An entry
 * that cannot be used is left as an empty string, which parse() rejects, so its level cannot be
 * reached.
 */
#include "app/pass_phrases.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>

#include "app/app_log.h"
#include "common/file_reader.h"

namespace soltara {
namespace {

constexpr QLatin1String kScheme("pbkdf2-sha256");
// Must stay a multiple of 4, since the salt is filled in 32-bit words. Stored hashes carry their
// own salt, so another length leaves them valid.
constexpr int kSaltBytes = 16;
// Part of the stored format: after a change parse() would reject existing hashes, and load() would
// then take them for plain phrases and hash them again.
constexpr int kKeyBytes = 32;

struct ParsedHash
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

// Accepts exactly four fields separated by '$'. A wrong scheme, a count below 1, broken Base64, an
// empty salt or a key of other than 32 bytes gives no result.
std::optional<ParsedHash> parse(const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme) {
        return std::nullopt;
    }
    bool ok = false;
    ParsedHash hash;
    hash.iterations = parts[1].toInt(&ok);
    if (!ok || hash.iterations < 1) {
        return std::nullopt;
    }
    const auto salt =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes) {
        return std::nullopt;
    }
    hash.salt = salt.decoded;
    hash.key = key.decoded;
    return hash;
}

// Used both for creating and for checking a hash, so the UTF-8 conversion and the key length agree
// on both sides.
QByteArray derive(const QString& phrase, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, phrase.toUtf8(), salt, iterations,
                                              kKeyBytes);
}

// Collects the differences of the whole array instead of stopping at the first one, so the time
// does not tell how many leading bytes match. For example 0x41 ^ 0x43 leaves 0x02 set, whatever
// follows.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

QString PassPhrases::defaultSettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/soltara/soltara-service.conf");
}

PassPhrases::PassPhrases(QString settingsFile, int iterations)
    : settingsFile_(std::move(settingsFile)), iterations_(iterations)
{}

void PassPhrases::load()
{
    // A settings file that is not a small regular file is not read: a FIFO would block the start
    // and a huge file fill the memory. No pass phrase matches then; nothing is written over it.
    if (const auto reason = unreadableFileReason(settingsFile_, fileLimit::kPassPhrases)) {
        qCWarning(lcApp) << "pass phrases not loaded, no login above the basic level:" << *reason;
        // Also drops hashes from an earlier load, so that no old phrase stays valid.
        hashes_.fill(QString());
        return;
    }
    QSettings settings(settingsFile_, QSettings::IniFormat);
    settings.beginGroup(QLatin1String(kGroup));
    bool changed = false;
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        const QString key = QLatin1String(kKeys[i]);
        const QVariant value = settings.value(key);
        if (value.isValid() && value.userType() != QMetaType::QString) {
            // An unquoted comma makes a list of the value, whose text reads as empty: hashing that
            // would replace the administrator's phrase by one nobody can type.
            qCWarning(lcApp).noquote() << "pass phrase" << key
                                       << "is not one text (a comma outside double quotes makes a list of "
                                          "it); left as it is, no login at its level until it is quoted";
            hashes_[i].clear();
            continue;
        }
        QString stored = value.toString();
        // Only an absent key gets the default. A key with an empty value is hashed as it stands,
        // and match() turns an empty phrase away.
        if (!settings.contains(key)) {
            stored = hashPhrase(QLatin1String(kDefaults[i]), iterations_);
            changed = true;
        } else if (!isHash(stored)) {
            qCInfo(lcApp) << "replacing the plain pass phrase" << key << "by its hash";
            stored = hashPhrase(stored, iterations_);
            // The branch before has caught whatever parse() rejects, so the optional holds a value
            // here.
            changed = true;
        } else if (parse(stored)->iterations > kMaxIterations) {
            qCWarning(lcApp).noquote()
                << "pass phrase" << key << "is hashed with" << parse(stored)->iterations
                << "iterations, more than the" << kMaxIterations
                << "that are checked; left as it is, no login at its level until "
                   "it is written again";
            hashes_[i].clear();
            continue;
        }
        settings.setValue(key, stored);
        hashes_[i] = stored;
    }
    settings.endGroup();
    if (changed) {
        settings.sync();
        // A failed write is only logged; the hashes set in the loop still serve logins in this
        // run.
        if (settings.status() != QSettings::NoError) {
            qCWarning(lcApp) << "could not write the pass phrases to" << settingsFile_;
        }
    }
}

std::optional<AccessLevel> PassPhrases::match(const QString& phrase) const
{
    if (phrase.isEmpty()) {
        return std::nullopt;
    }
    // Runs parallel to kKeys, kDefaults and hashes_: index 1 is Customer in each. If two levels
    // share a phrase, the lower one is returned.
    constexpr std::array<AccessLevel, 3> levels = {AccessLevel::Basic, AccessLevel::Customer,
                                                   AccessLevel::Full};
    // A phrase that fits no level costs one derivation per usable hash: with three at 120000
    // iterations, 360000 in total.
    for (std::size_t i = 0; i < hashes_.size(); ++i) {
        if (verify(phrase, hashes_[i])) {
            return levels[i];
        }
    }
    return std::nullopt;
}

QString PassPhrases::hashPhrase(const QString& phrase, int iterations)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Fills 16 / 4 = 4 words. The salt is new on each call, so the same phrase gives a different
    // text each time.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    const QByteArray key = derive(phrase, salt, iterations);
    // Base64 contains no '$', so parse() can split the text back into these four fields.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool PassPhrases::isHash(const QString& stored) { return parse(stored).has_value(); }

bool PassPhrases::verify(const QString& phrase, const QString& stored)
{
    const std::optional<ParsedHash> hash = parse(stored);
    if (!hash || hash->iterations > kMaxIterations) {
        return false;
    }
    // Uses the stored iteration count, so older hashes still match after the default count
    // changes.
    return equalConstantTime(derive(phrase, hash->salt, hash->iterations), hash->key);
}

}  // namespace soltara
