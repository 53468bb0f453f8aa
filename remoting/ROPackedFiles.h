// The files that replies carry (client updates), packed once for a compressed reply and kept
// packed in a folder of the server's while they are unchanged, so that a download costs the
// reading of its packed file, not the packing. A packed file is a stretch of raw deflate data
// that a compressed message body takes as it is (docs/wire-format.md): no reply ever packs a
// file that an earlier one packed. Nothing here is sent anywhere; TROMessageWriter sends.
#pragma once

#include "remoting/RemotingExport.h"

#include <QString>

#include <QtGlobal>

#include <memory>

class REMOTING_EXPORT TROPackedFiles
{
public:
    // Where a file's packed form lies, and what the body gains from it.
    struct Packed
    {
        QString Path;          // the packed file
        qint64 Offset = 0;     // where the deflate data starts in it
        qint64 Size = 0;       // bytes of deflate data
        quint32 Adler = 1;     // adler32 of the file's own bytes
    };

    // The one of the process.
    static TROPackedFiles &Instance();

    // The folder the packed files are kept in, made as needed; packed files in it whose file is
    // gone or changed are removed. Until it is set, a temporary folder of the process's own.
    void SetFolder(const QString &folder);
    QString Folder() const;

    // The packed form of the file, which must be of that size: the one kept when the file has
    // not changed since it was packed, else packed now (once, however many ask at once). Throws
    // EROMessageError when the file cannot be read or is not of that size, when the packed form
    // cannot be written, and when the client of the request that waits for it hangs up.
    Packed Get(const QString &path, qint64 size);

    ~TROPackedFiles();
    TROPackedFiles(const TROPackedFiles &) = delete;
    TROPackedFiles &operator=(const TROPackedFiles &) = delete;

private:
    TROPackedFiles();
    struct Impl;
    std::unique_ptr<Impl> d;
};
