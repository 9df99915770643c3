#pragma once
// DES and two-key triple DES (E(K1) D(K2) E(K1)) in ECB mode, with a framed last block whose
// final byte counts its data bytes.
#include <QByteArray>

class QIODevice;

struct KDesKeySchedule {
    quint64 subKeys[16]; // 48-bit round keys as eight 6-bit groups, in the order they are used
    bool encipher;
};

struct KTripleDesKeySchedule {
    KDesKeySchedule schedule1;
    KDesKeySchedule schedule2;
};

void desSetKey(const quint8 *key, KDesKeySchedule &schedule, bool encipher);
void tripleDesSetKey(const quint8 *key, KTripleDesKeySchedule &schedule, bool encipher);
void desCryptBlock(const KDesKeySchedule &schedule, quint8 *block);
void tripleDesCryptBlock(const KTripleDesKeySchedule &schedule, quint8 *block);

void desLoadBlock(const quint8 *bytes, quint32 &left, quint32 &right);
void desStoreBlock(quint32 left, quint32 right, quint8 *bytes);
void desInitialPermutation(quint32 &left, quint32 &right);
void desFinalPermutation(quint32 &left, quint32 &right);

// Process the source from its position to its end into the destination at its position.
// Return the count of the last write (8 when enciphering, the framed count when deciphering).
qint64 tripleDesCryptStream(QIODevice *source, QIODevice *destination, const quint8 *key,
                            bool encipher);
qint64 desCryptStream(QIODevice *source, QIODevice *destination, const quint8 *key, bool encipher);

// Framed forms over memory.
QByteArray tripleDesCryptData(const char *data, qint64 length, const quint8 *key, bool encipher);
QByteArray desCryptData(const char *data, qint64 length, const quint8 *key, bool encipher);
// Full blocks only; the last length mod 8 bytes are copied unchanged. Null for no data.
QByteArray tripleDesCryptBuffer(const char *data, qint64 length, const quint8 *key, bool encipher);
QByteArray desCryptBuffer(const char *data, qint64 length, const quint8 *key, bool encipher);
// In place, length unchanged; a ragged tail is covered by processing the last 8 bytes again.
void desCryptBufferInPlace(char *buffer, qint64 length, const quint8 *key, bool encipher);
