#pragma once

#include <array>
#include <optional>

#include <QString>

namespace soltara {

enum class AccessLevel { Basic, Customer, Full };

/// The login pass phrases, kept in the user's settings file as salted PBKDF2-HMAC-SHA256 hashes only.
/// An administrator changes a phrase by writing it in plain text into the file; the next start
/// replaces it by its hash. A missing phrase gets its default, hashed.
class PassPhrases
{
public:
    static constexpr int kDefaultIterations = 120000;
    /// A stored hash with a larger count is not checked: each login would take minutes.
    static constexpr int kMaxIterations = 2000000;
    static constexpr const char* kGroup = "Login";

    /// The settings file of this user: $XDG_CONFIG_HOME/soltara/soltara-service.conf.
    static QString defaultSettingsFile();

    explicit PassPhrases(QString settingsFile, int iterations = kDefaultIterations);

    /// Reads the three phrases, hashes plain or missing ones and writes them back.
    void load();

    /// The first level, in the order basic, customer, full, whose phrase equals `phrase`.
    std::optional<AccessLevel> match(const QString& phrase) const;

    /// "pbkdf2-sha256$<iterations>$<salt>$<key>", salt and key in Base64.
    static QString hashPhrase(const QString& phrase, int iterations);
    /// Whether `stored` is a well-formed hash (anything else counts as a plain phrase).
    static bool isHash(const QString& stored);
    /// Whether `phrase` hashes to `stored`; compares in constant time. False for a hash with more
    /// than kMaxIterations iterations.
    static bool verify(const QString& phrase, const QString& stored);

    static constexpr std::array<const char*, 3> kKeys = {"LoginPhraseBasic", "LoginPhraseCustomer",
                                                         "LoginPhraseFull"};
    static constexpr std::array<const char*, 3> kDefaults = {"vorlek", "marlo_7351", "pkvdm"};

private:
    QString settingsFile_;
    int iterations_;
    std::array<QString, 3> hashes_;
};

}  // namespace soltara
