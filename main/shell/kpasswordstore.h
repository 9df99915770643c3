#pragma once
// Where a remembered password lives: the desktop keyring, never the configuration file. Where no
// keyring answers, nothing is remembered and the caller tells the user.
#include <QMap>
#include <QString>

class KPasswordStore {
public:
    enum class Result { Ok, NotFound, Unavailable };

    virtual ~KPasswordStore() = default;
    virtual Result store(const QString &user, const QString &password) = 0;
    virtual Result read(const QString &user, QString *password) = 0;
    virtual Result remove(const QString &user) = 0;

    // The store the program uses: the keyring unless a test put another in place.
    static KPasswordStore *instance();
    // Not owned; null goes back to the keyring.
    static void setInstance(KPasswordStore *store);
};

// The desktop keyring through QtKeychain; each call waits for its answer (at most timeoutMs).
class KKeychainPasswordStore : public KPasswordStore {
public:
    explicit KKeychainPasswordStore(const QString &service = QStringLiteral("KMXMain"), int timeoutMs = 5000);
    Result store(const QString &user, const QString &password) override;
    Result read(const QString &user, QString *password) override;
    Result remove(const QString &user) override;

private:
    QString m_service;
    int m_timeoutMs;
};

// A store in memory, for tests of the remembered path.
class KMemoryPasswordStore : public KPasswordStore {
public:
    Result store(const QString &user, const QString &password) override;
    Result read(const QString &user, QString *password) override;
    Result remove(const QString &user) override;

    QMap<QString, QString> entries;
};
