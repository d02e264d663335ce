#pragma once

#include "base/result.h"
#include "image/regions.h"

#include "regular_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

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

    // Element [i][j] of a region: a region of one row takes its index as j, a per-keyboard region as i.
    struct ElementAt
    {
        qint64 i = 0;
        qint64 j = 0;
    };

    // Write one element in its region's encoding: a text for text regions, four bytes for IPv4 regions,
    // an integer for byte, word, split word, bit mask and card range regions (a card range as start *
    // 65536 + end), a device index and an output number for link targets. False (after "文件错误!") when
    // the value does not suit the region's encoding, the element lies outside the image or the image is
    // not open for writing. The first index is reduced to 8 bits, the second as its region says.
    bool Write(Region region, ElementAt at, const QString& text);
    bool Write(Region region, ElementAt at, int value);
    bool Write(Region region, ElementAt at, const QByteArray& fourBytes);
    bool WriteLinkTarget(Region region, ElementAt at, int targetDeviceIndex, int outputPos);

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
    char* Element(Region region, ElementAt at, qsizetype length);
    bool Put(Region region, ElementAt at, QByteArrayView bytes);
    bool PutPair(Region region, ElementAt at, int first, int second);

    QString m_path;
    std::unique_ptr<OpenFile> m_open;
    CResult m_messages;
    kalvo::FileError m_pathError = kalvo::FileError::None;
};
