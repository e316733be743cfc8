// Two real Syncthing instances on loopback that share one folder, for tests that need what a
// sync engine does to a document: its temporary files, its replacements, its conflict copies.
//
// Each instance has a home of its own (`syncthing generate`), its REST API on 127.0.0.1 with the
// API key of its config.xml, and a listening address tcp://127.0.0.1:PORT on a port that was
// free; everything that would reach beyond the machine is off (global and local discovery,
// relays, NAT traversal, STUN, usage and crash reporting, upgrades). Each runs under timeout(1)
// in a process group of its own, and is ended with its group when the pair is stopped, when the
// test process dies (a parent-death signal), or at the latest when its lifetime is up.
// Syncthing runs as the test's own user: as root it only warns, and the files it writes are
// then root's, as the ownership rule of conflict copies (os/own_files.h) wants them.
//
// A conflict, as Syncthing makes one: pause(), change the file on both sides (the one that is to
// become the copy with the older modification time), rescan() both, resume(). The newer change
// keeps the name on both sides; the older one is renamed on its side to
// NAME.sync-conflict-DATE-TIME-DEVICE.EXT (DEVICE: shortId() of the side whose change won), which
// then reaches the other side like any file.
// An ordinary update arrives as .syncthing.NAME.tmp, written whole, then renamed over NAME.
//
// Every wait polls the state it waits for (the files, or the REST API) within a generous bound
// that only fails the test; none waits a fixed time. Qt Core and POSIX only: for Google Test
// and Qt Test alike. In a Qt Test the waits go on processing the thread's events.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace veilnote::test {

class SyncthingPair {
public:
    enum Side { a = 0, b = 1 };

    // Long enough for a busy machine with two cores; only a failing test waits it out.
    static constexpr std::chrono::milliseconds patience{std::chrono::seconds(120)};

    // Whether the syncthing program is installed; a test without it is skipped (exit 77).
    static bool available();

    SyncthingPair();
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;
    ~SyncthingPair(); // stop()

    // Sets both up below `root` (an empty folder of the test's): homes a/ and b/, synced
    // folders a/Sync and b/Sync. Returns once both run and are connected to each other; false,
    // with error() saying why, when they do not within `patience`. Each instance ends by itself
    // after `lifetime`.
    bool start(const QString& root, std::chrono::seconds lifetime = std::chrono::seconds(900));
    // Ends both instances by their process groups, whatever state they are in.
    void stop();

    const QString& error() const { return error_; }
    // The synced folder on that side, and a file's path in it.
    QString folder(Side side) const;
    QString path(Side side, const QString& name) const {
        return folder(side) + QLatin1Char('/') + name;
    }
    QString deviceId(Side side) const;
    // What a device is called in conflict copies' names: the first 7 characters of its ID.
    QString shortId(Side side) const { return deviceId(side).left(7); }
    // The folder's ID in both configurations.
    static QString folderId() { return QStringLiteral("veilnote"); }

    // Each side pauses the other device; returns once both say they are apart.
    bool pause();
    // Resumes both; returns once they are connected again.
    bool resume();
    // Scans the side's folder now; returns once the scan is done. A change made while paused is
    // scanned before resume(), so that each side knows its own before it hears the other's.
    bool rescan(Side side);

    // Writes a file on one side whole (as a program saving it would, through a temporary
    // renamed over it) with the given modification time.
    static bool writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified);
    // A file's bytes; nothing when it is not there.
    static std::optional<QByteArray> contents(const QString& path);

    // Waits until `reached` holds, looking again every few milliseconds, at most `bound`.
    static bool waitUntil(const std::function<bool()>& reached,
                          std::chrono::milliseconds bound = patience);

    // One REST call on one side: the answer's JSON object (empty for an answer without one), or
    // nothing when the call failed (error() says why).
    std::optional<QJsonObject> rest(Side side, const char* method, const QString& target,
                                    const QByteArray& body = {});

private:
    struct Instance {
        QString home;
        QString deviceId;
        QByteArray apiKey;
        int guiPort = 0;
        int listenPort = 0;
        std::unique_ptr<QProcess> process;
    };

    bool startOnce(const QString& root, std::chrono::seconds lifetime);
    bool generate(Instance& instance);
    bool configure(Side side);
    bool launch(Instance& instance, std::chrono::seconds lifetime);
    bool connected(Side side, bool expected);
    QString logTail(const Instance& instance) const;

    std::array<Instance, 2> instances_;
    QString error_;
};

} // namespace veilnote::test
