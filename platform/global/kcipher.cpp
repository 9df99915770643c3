// aesEncrypt: AES-256-GCM with a random nonce per text and a random key of the user's own.
// Cipher text = Base64 of (format byte 1, 12-byte nonce, encrypted UTF-8, 16-byte tag).
#include "kglobalfuncs.h"

#include "kuserfolders.h"

#include <QByteArray>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// EVP_aes_256_gcm() takes 32 bytes from the key pointer without being told a length, so a
// non-empty key of another size must never leave readKey() or makeKey().
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
constexpr char kFormat = 1;

QMutex &keyMutex()
{
    static QMutex mutex;
    return mutex;
}

// Touch it only with keyMutex() held, as key() and forgetCipherKey() do. Empty means that no key
// is loaded yet.
QByteArray &cachedKey()
{
    static QByteArray key;
    return key;
}

struct CtxFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// The key file holds the key as one line of Base64.
QByteArray readKey(const QByteArray &path)
{
    // O_NOFOLLOW refuses a symbolic link as the key file. The checks below use fstat() on the open
    // descriptor, so they hold for the very file that is read, even if its name is replaced
    // meanwhile.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    struct stat st;
    QByteArray text;
    // A proper file has 45 bytes: 44 of Base64 for the 32-byte key and a line end. A file that
    // belongs to another user counts as no key.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size < 256) {
        if ((st.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
        text.resize(int(st.st_size));
        if (::read(fd, text.data(), size_t(text.size())) != ssize_t(text.size()))
            text.clear();
    }
    ::close(fd);
    const QByteArray key = QByteArray::fromBase64(text.trimmed());
    return key.size() == kKeySize ? key : QByteArray();
}

// write() may take only part of the bytes, so the loop goes on from done. Success needs fsync()
// too, because makeKey() gives the file its final name right after.
bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fsync(fd) == 0;
}

// Makes the key file, unless another process made it first; then reads what is there.
QByteArray makeKey(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeySize) != 1)
        return QByteArray();
    // Written whole under a temporary name, then linked into place: a reader never sees half a
    // key, and link() fails when the key file appeared meanwhile.
    const QByteArray temp = path + ".tmp" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return readKey(path);
    const bool written = writeAll(fd, key.toBase64() + '\n');
    ::close(fd);
    const bool linked = written && ::link(temp.constData(), path.constData()) == 0;
    ::unlink(temp.constData());
    // When another process linked its key first, this one is dropped and the other's is read, so
    // both encrypt with the same key.
    return linked ? key : readKey(path);
}

// Reading, setting aside and making the key happen under one lock, so two threads cannot both make
// one. A failure is not remembered: the cache stays empty and the next call tries again.
QByteArray key()
{
    QMutexLocker lock(&keyMutex());
    if (cachedKey().isEmpty()) {
        const QString file = kglobal::cipherKeyFile();
        const QString folder = QFileInfo(file).path();
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
        QByteArray found = readKey(QFile::encodeName(file));
        if (found.isEmpty()) {
            // A damaged key can restore nothing; it is kept aside and a new one made.
            if (QFileInfo(file).isFile())
                QFile::rename(file, file + QLatin1String(".damaged-")
                                        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")));
            // A damaged file that could not be moved still stands here; no key is made then and
            // the caller gets an empty one.
            if (!QFileInfo::exists(file))
                found = makeKey(file);
        }
        cachedKey() = found;
    }
    return cachedKey();
}

QString encrypt(const QString &text)
{
    const QByteArray k = key();
    if (k.isEmpty())
        return QString();
    const QByteArray plain = text.toUtf8();
    // Three bytes of text give 1 + 12 + 3 + 16 = 32 bytes, which is 44 characters of Base64. An
    // empty text still gives 29 bytes, so "" from here means failure.
    QByteArray out(1 + kNonceSize + plain.size() + kTagSize, '\0');
    out[0] = kFormat;
    auto *nonce = reinterpret_cast<unsigned char *>(out.data() + 1);
    auto *body = nonce + kNonceSize;
    // GCM loses its protection when a nonce repeats under one key, so without random bytes nothing
    // is encrypted.
    if (RAND_bytes(nonce, kNonceSize) != 1)
        return QString();
    Ctx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int tail = 0;
    // The nonce length is set after the cipher is chosen and before the nonce is passed. The tag
    // exists only once the final step has run; GCM adds no padding, so it lands right behind the
    // text.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(k.constData()), nonce) != 1
        || EVP_EncryptUpdate(ctx.get(), body, &n, reinterpret_cast<const unsigned char *>(plain.constData()), plain.size()) != 1
        || EVP_EncryptFinal_ex(ctx.get(), body + n, &tail) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1)
        return QString();
    return QString::fromLatin1(out.toBase64());
}

QString decrypt(const QString &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray in = decoded.decoded;
    // The length test comes before in.at(0) and keeps bodySize from being negative: 29 bytes, the
    // least accepted, give 0.
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok || in.size() < 1 + kNonceSize + kTagSize
        || in.at(0) != kFormat)
        return QString();
    const QByteArray k = key();
    if (k.isEmpty())
        return QString();
    const auto *nonce = reinterpret_cast<const unsigned char *>(in.constData() + 1);
    const auto *body = nonce + kNonceSize;
    const int bodySize = in.size() - 1 - kNonceSize - kTagSize;
    QByteArray tag = in.right(kTagSize);
    QByteArray plain(bodySize, '\0');
    Ctx ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int tail = 0;
    // The update step already fills plain, but that text is unverified until the final step has
    // compared the tag, so it is returned only after all calls succeed.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(k.constData()), nonce) != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &n, body, bodySize) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1
        // Fails when the text, the nonce or the tag was changed, or another key made it.
        || EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()) + n, &tail) != 1)
        return QString();
    return QString::fromUtf8(plain);
}

} // namespace

QString aesEncrypt(const QString &text, bool encryptIt)
{
    return encryptIt ? encrypt(text) : decrypt(text);
}

namespace kglobal {

// key() caches the key, not this path: after a change of the configuration folder the old key
// stays in use until forgetCipherKey().
QString cipherKeyFile()
{
    return kuser::configFolder() + QLatin1String("/KMXMain/aes.key");
}

void forgetCipherKey()
{
    QMutexLocker lock(&keyMutex());
    cachedKey().fill('\0');
    cachedKey().clear();
}

} // namespace kglobal
