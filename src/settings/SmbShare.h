#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QProcess;
class QTimer;

// The engine cannot read smb:// itself. A share is mounted through GVfs ("gio mount"), whose
// FUSE daemon shows it as an ordinary folder under $XDG_RUNTIME_DIR/gvfs, and the file is
// opened from there.
namespace SmbShare {

struct Location {
    QString server;
    QString share;
    QString user;     // empty: none given
    QString password; // empty: none given; kept in memory for the mount only
    QString rest;     // path inside the share, decoded, without a leading "/"
};

// The server, share and path of an smb:// address; nothing for any other text or an address
// without a share.
std::optional<Location> parse(const QString &url);
// The text with the password of an "smb://user:password@host/…" address (or the same in a UNC
// path) taken out, everything else as it was: what may be shown or stored.
QString withoutPassword(const QString &text);
// The share's folder as GVfs's FUSE daemon names it.
QString fuseShareFolder(const Location &location, const QString &runtimeDir);
// The share's folder, or its lower-case spelling when only that exists (GVfs keeps the
// names it was given, some versions lower-case the host).
QString existingShareFolder(const Location &location, const QString &runtimeDir);

} // namespace SmbShare

// Mounts the share of one smb:// address and reports the local path of the file in it.
// Asynchronous: the mount may wait for a server that does not answer, which the time-out ends.
class SmbMounter : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMountTimeoutMs = 20000;

    explicit SmbMounter(QObject *parent = nullptr);
    ~SmbMounter() override;

    // A request while another runs replaces it.
    void open(const QString &smbUrl);
    bool isBusy() const { return process_ != nullptr; }

signals:
    void ready(const QString &localPath);
    // `reason` is for the user, in Korean.
    void failed(const QString &reason);

private:
    void finish(int exitCode, bool crashed);
    void fail(const QString &reason);
    void reportPath();
    void stopProcess();
    void answerPrompt();

    QProcess *process_ = nullptr;
    QTimer *timeout_ = nullptr;
    SmbShare::Location location_;
    QString runtimeDir_;
    QByteArray output_;
    bool passwordGiven_ = false;
};
