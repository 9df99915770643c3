#pragma once
// Traditional zip encryption (the keyed stream cipher of zip archives) and the zip CRC-32.
#include <QByteArray>
#include <QIODevice>
#include <QString>

quint32 crc32Update(quint8 byte, quint32 crc);
quint32 crc32(const QByteArray &bytes);
// CRC-32 of the whole device, from position 0.
quint32 crc32OfStream(QIODevice *device);

class KVNZipEncryptEngine {
public:
    virtual ~KVNZipEncryptEngine();

    void initKeys(const QString &password);
    quint8 encryptByte(quint8 plain);
    void encryptBuffer(char *data, qint64 length);
    // Writes the 12-byte encryption header; the keys are then positioned for the data.
    void makeHeader(char *header, const QString &password, quint32 check);

    bool ready = false;
    quint32 key0 = 0;
    quint32 key1 = 0;
    quint32 key2 = 0;
};

class KVNZipDecryptEngine {
public:
    virtual ~KVNZipDecryptEngine();

    void initKeys(const QString &password);
    quint8 decryptByte(quint8 cipher);
    void decryptBuffer(char *data, qint64 length);
    // Deciphers the 12 header bytes; accepted when the last equals check >> 24.
    bool checkHeader(const char *header, const QString &password, quint32 check);

    bool ready = false;
    quint32 key0 = 0;
    quint32 key1 = 0;
    quint32 key2 = 0;
};

class KVNZipEncryptStream : public QIODevice {
public:
    // Writes the header to the device at once; the device is not owned.
    KVNZipEncryptStream(QIODevice *device, quint32 check, const QString &password);
    ~KVNZipEncryptStream() override;

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    // origin 0 from the start, 1 from the position, 2 from the size.
    bool seek(qint64 offset, int origin);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    QIODevice *m_device;
    KVNZipEncryptEngine *m_engine;
    char *m_buffer = nullptr;
    qint64 m_capacity = 0;
};

class KVNZipDecryptStream : public QIODevice {
public:
    KVNZipDecryptStream(QIODevice *device, quint32 check, const QString &password);
    ~KVNZipDecryptStream() override;

    // Reads and checks the 12-byte header; on failure the device goes back to where it began.
    bool checkHeader();

    qint64 pos() const override;
    qint64 size() const override;
    bool seek(qint64 pos) override;
    bool seek(qint64 offset, int origin);

protected:
    // Refuses (-1) until the header was accepted: the keys mean nothing before.
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    QIODevice *m_device;
    KVNZipDecryptEngine *m_engine;
    quint32 m_check;
    QString m_password;
    bool m_headerAccepted = false;
};
