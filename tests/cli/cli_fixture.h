// Running veilnote-cli in a folder of its own, as its tests do.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace veilnote {

// Exactly one of `exitCode` and `signal` tells how a finished run ended: a normal exit with status
// 2 gives {2, 0}, an end by SIGTERM gives {-1, 15}.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
    int signal = 0; // the signal that ended it, if one did
};

class Cli : public ::testing::Test {
protected:
    // Runs the tool in the test folder; `input` goes to its standard input.
    CliRun run(const QStringList& arguments, const QByteArray& input = {},
               const QStringList& environment = {}) const {
        QProcess process;
        process.setWorkingDirectory(dir_.path());
        // With no entries the child simply inherits the test's environment; otherwise the entries
        // are laid over a copy of it.
        if (!environment.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            for (const QString& entry : environment) {
                // Cut at the first `=` only, so a value may hold more of them:
                // `ASAN_OPTIONS=verify_asan_link_order=0` sets ASAN_OPTIONS to
                // `verify_asan_link_order=0`.
                env.insert(entry.section('=', 0, 0), entry.section('=', 1));
            }
            process.setProcessEnvironment(env);
        }
        process.start(QStringLiteral(VEILNOTE_CLI), arguments);
        process.write(input);
        // Closes once the input is written, so a tool reading to end of file does not wait
        // forever.
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            ADD_FAILURE() << "veilnote-cli did not finish";
        }
        // For a process ended by a signal, Qt on Unix returns the signal's number from exitCode().
        const bool signalled = process.exitStatus() == QProcess::CrashExit;
        return {
            signalled ? -1 : process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()), signalled ? process.exitCode() : 0};
    }
    // The password takes up standard input as one UTF-8 line, so these runs can pass no other
    // input.
    CliRun withPassword(const QString& password, const QStringList& arguments,
                        const QStringList& environment = {}) const {
        return run(QStringList{"--password-fd", "0"} + arguments, password.toUtf8() + "\n",
                   environment);
    }
    // Replaces a file already there. A failed open leaves only this helper, not the calling test.
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker keeps an absent file distinct from an empty one.
    QByteArray read(const QString& name) const {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden files count too, so a leftover dotfile shows up; subfolders do not.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
    mode_t modeOf(const QString& name) const {
        struct stat st {};
        // Drops the file type but keeps setuid, setgid and sticky: 0100600 becomes 0600.
        return ::stat(QFile::encodeName(dir_.filePath(name)).constData(), &st) == 0
                   ? st.st_mode & 07777
                   : 0;
    }

    // A failed run: its exit status, its message, and the folder as it was.
    void expectRefused(const char* name, const CliRun& r, int exitCode, const char* message,
                       const QStringList& before) const {
        EXPECT_EQ(r.exitCode, exitCode) << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(message)))
            << name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("veilnote-cli: ")) << name;
        // `before` must come from files() ahead of the run; names are compared, not contents.
        EXPECT_EQ(files().join(' ').toStdString(), before.join(' ').toStdString()) << name;
    }

    // The environment that preloads the process probe with one of its settings, or more.
    static QStringList probed(const char* setting, const QString& value,
                              const QStringList& more = {}) {
        // run() inserts entries in order, so one in `more` overrides a same-named one here.
        return QStringList{QStringLiteral("LD_PRELOAD=") + VEILNOTE_PROCESS_PROBE,
                           QLatin1String(setting) + QLatin1Char('=') + value,
                           QStringLiteral("ASAN_OPTIONS=verify_asan_link_order=0")} +
               more;
    }

    QTemporaryDir dir_;
};

} // namespace veilnote
