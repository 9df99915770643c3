#pragma once
// Traditional zip encryption: the password-keyed stream cipher with its 12-byte header, as
// two engines and two stream wrappers.
#include <QByteArray>
#include <QIODevice>

namespace vastozip {
// One step of the reflected CRC-32 table (polynomial EDB88320), without complements.
quint32 Crc32Step(quint32 crc, quint8 byte);
// Standard CRC-32 (initial all ones, final complement), continued from a previous result.
quint32 Crc32(const char *data, qint64 length, quint32 previous = 0);
inline quint32 Crc32(const QByteArray &bytes) { return Crc32(bytes.constData(), bytes.size()); }
} // namespace vastozip

class TZipCipherKeys {
public:
    void Init(const QByteArray &password);
    void Update(quint8 plain)
    {
        m_key0 = vastozip::Crc32Step(m_key0, plain);
        m_key1 = (m_key1 + (m_key0 & 0xFF)) * 134775813u + 1;
        m_key2 = vastozip::Crc32Step(m_key2, quint8(m_key1 >> 24));
    }
    quint8 StreamByte() const
    {
        const quint32 t = (m_key2 | 2) & 0xFFFF;
        return quint8((t * (t ^ 1)) >> 8);
    }
    void Encipher(char *data, qint64 length);
    void Decipher(char *data, qint64 length);

private:
    quint32 m_key0 = 0;
    quint32 m_key1 = 0;
    quint32 m_key2 = 0;
};

class TZipDecryptEngine {
public:
    // Deciphers the 12 header bytes with keys made from the password; true when the last
    // plain byte equals the top byte of the check value. The keys are then ready for the data.
    bool VerifyHeader(const char *header, const QByteArray &password, quint32 check);
    void Decode(char *buffer, qint64 length);
    bool HeaderVerified() const { return m_verified; }

private:
    bool m_verified = false;
    TZipCipherKeys m_keys;
};

class TZipEncryptEngine {
public:
    // Fills the 12 header bytes: ten random ones, then the third and top byte of the check value.
    void CreateHeader(const QByteArray &password, quint32 check, char *header);
    void EncodeBuffer(char *buffer, qint64 length);
    bool HeaderCreated() const { return m_created; }

private:
    bool m_created = false;
    TZipCipherKeys m_keys;
};

// Read-only (writing raises): deciphers what it reads from the underlying stream once VerifyHeader succeeded.
// The underlying stream is not owned; seeking passes through without moving the key state.
class TZipDecryptStream : public QIODevice {
public:
    TZipDecryptStream(QIODevice *stream, const QByteArray &password, quint32 check);
    ~TZipDecryptStream() override;

    // Reads the 12 header bytes; when they do not verify, the stream moves back by 12.
    bool VerifyHeader();
    bool HeaderVerified() const { return m_verified; }

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    QIODevice *m_stream;
    QByteArray m_password;
    quint32 m_check;
    TZipDecryptEngine m_engine;
    bool m_verified = false;
};

// Write-only (reading raises): writes the header at creation, then enciphers every write in a work buffer of
// its own (the caller's bytes stay as they are).
class TZipEncryptStream : public QIODevice {
public:
    TZipEncryptStream(QIODevice *stream, const QByteArray &password, quint32 check);
    ~TZipEncryptStream() override;

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    QIODevice *m_stream;
    TZipEncryptEngine m_engine;
    QByteArray m_buffer;
};
