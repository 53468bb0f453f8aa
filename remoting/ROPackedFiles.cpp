#include "remoting/ROPackedFiles.h"

#include "remoting/ROErrors.h"
#include "remoting/RemotingLimits.h"

#include "foundation/QuorvaLogFile.h"
#include "foundation/RequestScope.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>

#include <zlib.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

namespace {

const char kMagic[4] = {'K', 'Q', 'P', '1'};
const QString kSuffix = QStringLiteral(".pack");
const QString kSender = QStringLiteral("HTTPServer");
constexpr std::chrono::milliseconds kWaitSlice{200};

// What tells one content of a file from another without reading it: its size, its
// modification and change times (a copy that keeps the modification time still changes the
// change time) and its inode (a file renamed over it is another).
struct Stamp
{
    qint64 Size = -1;
    qint64 Modified = 0;
    qint64 Changed = 0;
    qint64 Inode = 0;
    bool operator==(const Stamp &) const = default;
};

bool StampOf(const QString &path, Stamp &stamp)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.Size = qint64(st.st_size);
    stamp.Modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.Changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.Inode = qint64(st.st_ino);
    return true;
}

// The head of a packed file: magic, the stamp, the adler32 of the plain bytes, the file's path.
constexpr qint64 kAdlerAt = 4 + 4 * 8;

QByteArray HeadOf(const QString &path, const Stamp &stamp, quint32 adler)
{
    const QByteArray name = path.toUtf8();
    QByteArray head(kAdlerAt + 4 + 4, Qt::Uninitialized);
    char *p = head.data();
    std::memcpy(p, kMagic, 4);
    qToLittleEndian(stamp.Size, p + 4);
    qToLittleEndian(stamp.Modified, p + 12);
    qToLittleEndian(stamp.Changed, p + 20);
    qToLittleEndian(stamp.Inode, p + 28);
    qToLittleEndian(adler, p + kAdlerAt);
    qToLittleEndian(quint32(name.size()), p + kAdlerAt + 4);
    return head + name;
}

// The packed file's stamp, path and adler32 as its head says; false when it is none of ours.
bool ReadHead(QFile &file, QString &path, Stamp &stamp, quint32 &adler, qint64 &dataAt)
{
    const QByteArray fixed = file.read(kAdlerAt + 8);
    if (fixed.size() != kAdlerAt + 8 || std::memcmp(fixed.constData(), kMagic, 4) != 0)
        return false;
    const char *p = fixed.constData();
    stamp.Size = qFromLittleEndian<qint64>(p + 4);
    stamp.Modified = qFromLittleEndian<qint64>(p + 12);
    stamp.Changed = qFromLittleEndian<qint64>(p + 20);
    stamp.Inode = qFromLittleEndian<qint64>(p + 28);
    adler = qFromLittleEndian<quint32>(p + kAdlerAt);
    const quint32 nameSize = qFromLittleEndian<quint32>(p + kAdlerAt + 4);
    if (nameSize > 64 * 1024)
        return false;
    const QByteArray name = file.read(nameSize);
    if (name.size() != qsizetype(nameSize))
        return false;
    path = QString::fromUtf8(name);
    dataAt = file.pos();
    return true;
}

EROMessageError Unsendable(const QString &path, const QString &why)
{
    return EROMessageError(QStringLiteral("The file %1 cannot be sent: %2").arg(QDir::toNativeSeparators(path), why));
}

void StopIfClientGone()
{
    if (QorRequest::ClientGone())
        throw EROMessageError(QStringLiteral("The client closed its connection"));
}

} // namespace

struct TROPackedFiles::Impl
{
    mutable std::mutex Mutex;
    std::condition_variable Done;
    std::set<QString> Packing;
    QString FolderPath;
    std::unique_ptr<QTemporaryDir> Temporary;

    // Under Mutex.
    QString FolderLocked()
    {
        if (FolderPath.isEmpty()) {
            Temporary = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kestrova-packed-XXXXXX")));
            FolderPath = Temporary->path();
        }
        return FolderPath;
    }

    static bool Kept(const QString &entry, const QString &path, const Stamp &stamp, Packed &packed)
    {
        QFile file(entry);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QString keptPath;
        Stamp kept;
        if (!ReadHead(file, keptPath, kept, packed.Adler, packed.Offset) || keptPath != path || !(kept == stamp))
            return false;
        packed.Path = entry;
        packed.Size = file.size() - packed.Offset;
        return packed.Size > 0;
    }

    static Packed Pack(const QString &path, const Stamp &stamp, const QString &entry)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw Unsendable(path, in.errorString());
        QSaveFile out(entry);
        const auto cannotWrite = [&](const QString &why) {
            const QString text = QStringLiteral("The packed copy of %1 cannot be written to %2: %3")
                                     .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(entry), why);
            AddToLog(llSevere, kSender, QStringLiteral("Packed files"), text);
            return EROMessageError(text);
        };
        if (!out.open(QIODevice::WriteOnly))
            throw cannotWrite(out.errorString());
        const QByteArray head = HeadOf(path, stamp, 1);
        if (out.write(head) != head.size())
            throw cannotWrite(out.errorString());

        z_stream zs{};
        // Raw deflate: the message body around it brings the zlib header and check value.
        if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EROMessageError(QStringLiteral("Compression could not start"));
        // Ended at a full flush, never finished: the rest of the body follows it, and nothing
        // after it refers back into it. deflateEnd's answer says only that.
        const auto end = qScopeGuard([&] { deflateEnd(&zs); });
        QByteArray plain(qsizetype(RemotingLimits::kReplyPieceSize), Qt::Uninitialized);
        QByteArray packed(qsizetype(RemotingLimits::kReplyPieceSize), Qt::Uninitialized);
        uLong adler = adler32(0, nullptr, 0);
        qint64 read = 0;
        const auto deflateAll = [&](int flush) {
            do {
                zs.next_out = reinterpret_cast<Bytef *>(packed.data());
                zs.avail_out = uInt(packed.size());
                if (deflate(&zs, flush) == Z_STREAM_ERROR)
                    throw EROMessageError(QStringLiteral("Compression failed"));
                const qint64 n = packed.size() - qint64(zs.avail_out);
                if (n > 0 && out.write(packed.constData(), n) != n)
                    throw cannotWrite(out.errorString());
            } while (zs.avail_out == 0);
        };
        for (;;) {
            StopIfClientGone();
            const qint64 n = in.read(plain.data(), plain.size());
            if (n < 0)
                throw Unsendable(path, in.errorString());
            if (n == 0)
                break;
            read += n;
            if (read > stamp.Size)
                break;
            adler = adler32(adler, reinterpret_cast<const Bytef *>(plain.constData()), uInt(n));
            zs.next_in = reinterpret_cast<Bytef *>(plain.data());
            zs.avail_in = uInt(n);
            deflateAll(Z_NO_FLUSH);
        }
        deflateAll(Z_FULL_FLUSH);
        Stamp after;
        if (read != stamp.Size || !StampOf(path, after) || !(after == stamp))
            throw Unsendable(path, QStringLiteral("it changed while it was packed"));
        char adlerBytes[4];
        qToLittleEndian(quint32(adler), adlerBytes);
        if (!out.seek(kAdlerAt) || out.write(adlerBytes, 4) != 4)
            throw cannotWrite(out.errorString());
        if (!out.commit())
            throw cannotWrite(out.errorString());
        Packed result;
        if (!Kept(entry, path, stamp, result))
            throw cannotWrite(QStringLiteral("it cannot be read back"));
        return result;
    }
};

TROPackedFiles::TROPackedFiles() : d(std::make_unique<Impl>()) {}

TROPackedFiles::~TROPackedFiles() = default;

TROPackedFiles &TROPackedFiles::Instance()
{
    static TROPackedFiles instance;
    return instance;
}

void TROPackedFiles::SetFolder(const QString &folder)
{
    std::lock_guard lock(d->Mutex);
    d->Temporary.reset();
    d->FolderPath = QDir::cleanPath(folder);
    QDir dir(d->FolderPath);
    if (!dir.mkpath(QStringLiteral("."))) {
        AddToLog(llSevere, kSender, QStringLiteral("Packed files"),
                 QStringLiteral("The folder %1 cannot be made; client updates cannot be sent").arg(QDir::toNativeSeparators(d->FolderPath)));
        return;
    }
    // What a stop in the middle of packing left, and the packed copies of files that changed.
    for (const QFileInfo &entry : dir.entryInfoList({QLatin1Char('*') + kSuffix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        bool keep = entry.fileName().endsWith(kSuffix);
        if (keep) {
            QFile file(entry.absoluteFilePath());
            QString path;
            Stamp kept, now;
            quint32 adler = 0;
            qint64 dataAt = 0;
            keep = file.open(QIODevice::ReadOnly) && ReadHead(file, path, kept, adler, dataAt) && StampOf(path, now) && now == kept;
        }
        if (!keep)
            QFile::remove(entry.absoluteFilePath());
    }
}

QString TROPackedFiles::Folder() const
{
    std::lock_guard lock(d->Mutex);
    return d->FolderLocked();
}

TROPackedFiles::Packed TROPackedFiles::Get(const QString &path, qint64 size)
{
    Stamp stamp;
    if (!StampOf(path, stamp) || stamp.Size != size)
        throw Unsendable(path, QStringLiteral("it is not the file of %1 bytes it was").arg(size));
    const QString key = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
    std::unique_lock lock(d->Mutex);
    const QString entry = QDir(d->FolderLocked()).filePath(key + kSuffix);
    // One packs it; the others wait for that and take what it made.
    while (d->Packing.count(entry)) {
        d->Done.wait_for(lock, kWaitSlice);
        StopIfClientGone();
    }
    Packed packed;
    if (Impl::Kept(entry, path, stamp, packed))
        return packed;
    d->Packing.insert(entry);
    lock.unlock();
    const auto done = qScopeGuard([&] {
        std::lock_guard relock(d->Mutex);
        d->Packing.erase(entry);
        d->Done.notify_all();
    });
    return Impl::Pack(path, stamp, entry);
}
