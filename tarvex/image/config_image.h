#pragma once

#include "base/result.h"

#include "regular_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct MemoryRegion;

// The configuration image PanelCfgV30.pel: 0x50000 bytes in the panel's memory layout, byte A being the
// value for panel address A. Writes are collected in memory while the image is open for writing and
// replace the file as a whole on Close, so a crash or a full disk never leaves a half-written image; the
// image keeps its owner and mode. Only where its folder takes no new file (or the new file could not
// get the owner) is the content written into the image itself.
// The file is held exclusively while open: a second open, here or in another program, fails. Only a
// regular file is opened, for writing only when it may be written. A file that is not 327680 bytes long
// is reported ("文件大小错误!") and neither read nor written. What goes wrong is reported by noting the
// message on the image, in order, until the caller takes them with TakeMessages.
class CConfigImage
{
public:
    static constexpr int ImageSize = 0x50000;

    explicit CConfigImage(QString path = QStringLiteral("PanelCfgV30.pel"));
    ~CConfigImage();
    CConfigImage(const CConfigImage&) = delete;
    CConfigImage& operator=(const CConfigImage&) = delete;

    const QString& Path() const { return m_path; }

    // Makes sure the file exists; a new one is 327680 bytes of 0xFF, made without a message. A file held
    // by someone else, of the wrong size, not writable or not a regular file is never replaced (what
    // opening it noted, then "创建文件失败!", unless its size was reported).
    bool EnsureExists();
    // Each closes the current mode first; "打开文件失败!" when the file cannot be opened, followed by what
    // stands at the path when that is no regular file (or, for writing, a symbolic link).
    bool OpenForWrite();
    bool OpenForRead();
    // Closes the file; after writing, the collected content replaces the file. Always true unless the
    // new content could not be stored, which is reported ("写入文件失败!"); the file then keeps its old
    // content.
    bool Close();
    bool IsOpen() const;
    bool IsOpenForWrite() const;
    // The warnings noted since the last take, in order; whether the operation failed is for its caller.
    CResult TakeMessages();

    // Reads length bytes at a panel address from the image open for reading (or writing).
    bool Read(quint32 address, int length, QByteArray& bytes) const;

    // One write operation per region; false (after "文件错误!") when the region is unknown or the image
    // is not open for writing. k, u, n, slot and position are reduced to 8 bits; device and zone indices
    // are used in full.
    bool WritePPws(const QString& text);
    bool WritePPwp(int k, const QString& text);
    bool WritePPwu(int k, int u, const QString& text);
    bool WritePAl8x(int deviceIndex, const QString& text);
    bool WritePwuDisarmEn(int k, int u, int mask);
    bool WriteAlarmTime(int k, int value);
    bool WriteExitTime(int k, int value);
    bool WriteEnterTime(int k, int value);
    bool WriteFollowAlarm(int k, int value);
    bool WriteFollowOpt(int k, int value);
    bool WriteZdsbKeypad(int k, int deviceIndex, int value);
    bool WriteZdsbAttr(int deviceIndex, int value);
    bool WriteTelNum(int n, const QString& text);
    bool WriteMobNum(int n, const QString& text);
    // The single-byte settings without index (TEL-RING-NUM, TEL-ARM-REPORT, TEL-ALARM-ATTR, TEL-ARM-ATTR,
    // TEL-RES-EN, MOB-RES-EN, MOB-ARM-REPORT, RS232-SPEC, PRN-ENABLE, PRN-ALARM-EN, PRN-TRL-EN,
    // PRN-OPT-EN, BAT-TRL-EN): the low byte.
    bool WriteByteSetting(const QString& region, int value);
    // The word settings without index (TEL-TEST-TIME, TEL-ALARM-ID, MOB-TEST-TIME, PRN-TEST-TIME).
    bool WriteWordSetting(const QString& region, int value);
    // IP-ADDR, GATE-ADDR, IP-MASK: the four bytes in the order given.
    bool WriteAddress(const QString& region, const QByteArray& fourBytes);
    bool WriteCenterIpAddr(int n, const QByteArray& fourBytes);
    bool WriteUdpSPort(int n, int port);
    bool WriteUdpDPort(int n, int port);
    bool WriteCommAddr(int n, int value);
    bool WriteIpCenSpec(int n, int value);
    bool WriteZdsbName(int deviceIndex, const QString& text);
    bool WriteZoneName(int zoneIndex, const QString& text);
    bool WriteZoneSort(int zoneIndex, int value);
    bool WriteAudioZone(int zoneIndex, int value);
    bool WriteZoneLd(int slot, int zoneIndex, int targetDeviceIndex, int outputPos);
    bool WriteLdAttr(int slot, int zoneIndex, int value);
    bool WriteLdTime(int slot, int zoneIndex, int value);
    bool WriteLdDisp(int position, int deviceIndex, int value);
    bool WriteLdBeepTime(int position, int deviceIndex, int value);
    bool WriteLdDispAttr(int position, int deviceIndex, int value);
    bool WriteIpEquTime(int n, int value);
    // start * 65536 + end, the four bytes highest first.
    bool WriteIcGroup(int g, int startAndEnd);

    // Fills count bytes from a panel address with 0xFF (used to clear elements no record writes back).
    bool Fill(quint32 address, int count, char value = char(0xFF));

private:
    struct OpenFile;
    // Refused: held by someone else or not granting the access asked for; NotAFile: m_pathError says what
    // stands at the path instead.
    enum class OpenOutcome { Opened, Missing, Refused, NotAFile, WrongSize };

    OpenOutcome Open(bool forWrite);
    bool OpenNoting(bool forWrite);
    void NoteOpenFailure(OpenOutcome outcome);
    bool Create();
    // Notes "文件错误!"; false.
    bool ReportFileError();
    // The element's bytes in the open image, or nullptr after "文件错误!".
    char* Element(const MemoryRegion* region, qint64 i, qint64 j, qsizetype length);
    bool Put(const MemoryRegion* region, qint64 i, qint64 j, QByteArrayView bytes);
    bool PutText(const MemoryRegion* region, qint64 i, qint64 j, const QString& text);
    bool PutByte(const MemoryRegion* region, qint64 i, qint64 j, int value);
    bool PutPair(const MemoryRegion* region, qint64 i, qint64 j, int first, int second);
    bool PutWord(const MemoryRegion* region, qint64 i, qint64 j, int value);
    bool PutSplitWord(const MemoryRegion* region, qint64 i, qint64 j, int value);

    QString m_path;
    std::unique_ptr<OpenFile> m_open;
    CResult m_messages;
    kalvo::FileError m_pathError = kalvo::FileError::None;
};

class CConfigStore;
struct DeviceRecord;
struct ZoneRecord;

// Writes every store-derived region (devices, zones, zone linkages, buzzer linkages) into the image.
// Fails when the image could not be opened or its new content not stored, or when the store's load
// failed: an empty store would clear every device and zone. The result carries the image's messages.
CResult AssembleImage(const CConfigStore& store, CConfigImage& image);
void AssembleDevice(const DeviceRecord* device, CConfigImage& image);
void AssembleZone(const ZoneRecord* zone, CConfigImage& image);
