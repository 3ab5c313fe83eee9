// SPDX-License-Identifier: MIT
#include "icon_containers.h"

#include <QtGlobal>

namespace {

// The formats fix their byte order whatever the host's: ICO is little-endian, ICNS big-endian.
void appendLittleEndian(QByteArray& out, quint32 value, int byteCount) {
    for (int i = 0; i < byteCount; ++i) {
        out.append(char((value >> (8 * i)) & 0xff));
    }
}

void appendBigEndian(QByteArray& out, quint32 value, int byteCount) {
    for (int i = byteCount - 1; i >= 0; --i) {
        out.append(char((value >> (8 * i)) & 0xff));
    }
}

constexpr quint32 icoHeaderSize = 6;
constexpr quint32 icoEntrySize = 16;
constexpr quint32 icnsHeaderSize = 8;

} // namespace

QByteArray icoFile(const QByteArray& png, int side) {
    QByteArray out;
    appendLittleEndian(out, 0, 2); // reserved
    appendLittleEndian(out, 1, 2); // an icon, not a cursor
    appendLittleEndian(out, 1, 2); // one image
    // A side of 256 is written as 0, which is what the one byte wraps it to.
    appendLittleEndian(out, quint8(side), 1);
    appendLittleEndian(out, quint8(side), 1);
    appendLittleEndian(out, 0, 1);  // no palette
    appendLittleEndian(out, 0, 1);  // reserved
    appendLittleEndian(out, 1, 2);  // colour planes
    appendLittleEndian(out, 32, 2); // bits per pixel
    appendLittleEndian(out, quint32(png.size()), 4);
    appendLittleEndian(out, icoHeaderSize + icoEntrySize, 4);
    out.append(png);
    return out;
}

QByteArray icnsFile(const QVector<IcnsEntry>& entries) {
    QByteArray body;
    for (const IcnsEntry& entry : entries) {
        Q_ASSERT(entry.type.size() == 4);
        body.append(entry.type);
        appendBigEndian(body, icnsHeaderSize + quint32(entry.png.size()), 4);
        body.append(entry.png);
    }
    QByteArray out("icns");
    appendBigEndian(out, icnsHeaderSize + quint32(body.size()), 4);
    out.append(body);
    return out;
}
