// Encrypting files into containers beside them and back, streaming through temporary files.
#include "counting_deriver.h"
#include "raw_container.h"
#include "scoped_umask.h"
#include "veilnote/core/secret_buffer.h"
#include "veilnote/file_tool/file_tool.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace veilnote {
namespace {

// Each test works in a temporary folder of its own, and the helpers take names relative to it. A
// typical test puts an input there, runs encryptFileTo or decryptFileTo on full paths, then
// compares the outcome's kind and the bytes, names or modes left in the folder. The helpers hold
// no state besides the folder, so what a test sees depends on the order of its own steps.
class FileTool : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Opening with WriteOnly truncates, so a second put under the same name replaces the content.
    // An ASSERT that fails here returns from the helper only; the test goes on with its next line.
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // The marker keeps a file that cannot be opened apart from an empty one, which the round trip
    // of size 0 has to tell apart.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Hidden is needed for names that start with a dot, which the listing would otherwise leave
    // out and the check for leftovers looks for.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits. A failed stat gives 0, which matches none of the modes the tests expect.
    mode_t modeOf(const QString& name) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Unlike the mode given when a file is created, chmod's mode is not cut by the umask, so 0640
    // stays 0640 even under umask 077.
    void setMode(const QString& name, mode_t mode) const {
        ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), mode), 0);
    }

    // Deletes the folder and its content when the fixture is destroyed, after each test.
    QTemporaryDir dir_;
};

QByteArray randomPayload(std::size_t size) {
    const test::Bytes bytes = test::randomBytes(size, 99);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()));
}

TEST(FileToolNames, AppendAndRemoveTheLastExtension) {
    EXPECT_EQ(encryptedPathFor("/d/report.pdf"), "/d/report.pdf.sdat");
    EXPECT_EQ(decryptedPathFor("/d/report.pdf.sdat"), QString("/d/report.pdf"));
    EXPECT_EQ(decryptedPathFor("/d/archive.tar.sdat"), QString("/d/archive.tar"));
    // Whatever the last extension is, it goes; it need not be the one encryptedPathFor appends.
    EXPECT_EQ(decryptedPathFor("/d/notes.anything"), QString("/d/notes"));
    // No path is offered when there is no extension to remove, when removing it would leave an
    // empty name, or when the only dot belongs to a folder.
    EXPECT_EQ(decryptedPathFor("/d/container"), std::nullopt);
    EXPECT_EQ(decryptedPathFor("/d/.sdat"), std::nullopt);
    EXPECT_EQ(decryptedPathFor("/some.dir/container"), std::nullopt);
}

TEST_F(FileTool, RoundTripsForEverySize) {
    // The sizes run from an empty file to 3 MiB (3 << 20 = 3145728 bytes). 300000 is no multiple
    // of 4096: 73 blocks make 299008 and 992 bytes remain.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096},
                                   std::size_t{300000}, std::size_t{3} << 20}) {
        const QByteArray original = randomPayload(size);
        put("data.bin", original);
        ASSERT_EQ(encryptFileTo(path("data.bin"), path("data.bin.sdat"), "pw").kind,
                  FileToolOutcome::written);
        // With the original gone, the bytes compared below can only come from the container. The
        // container itself stays, so from the second size on encrypting also replaces an older,
        // shorter one.
        QFile::remove(path("data.bin"));
        ASSERT_EQ(decryptFileTo(path("data.bin.sdat"), path("data.bin"), "pw").kind,
                  FileToolOutcome::written);
        EXPECT_EQ(read("data.bin"), original) << size;
    }
}

TEST_F(FileTool, ContainerIsTheBufferInterfacesFormat) {
    put("notes.txt", "some notes\n");
    ASSERT_TRUE(encryptFileTo(path("notes.txt"), path("notes.txt.sdat"), "pw").succeeded());
    const QByteArray container = read("notes.txt.sdat");
    // Starts as a failure, so a call that left the status unset could not pass for a success.
    std::int32_t status = statusMismatch;
    std::size_t length = 0;
    unsigned char* plain =
        decryptFromBuffer(reinterpret_cast<const unsigned char*>(container.constData()),
                          static_cast<std::size_t>(container.size()), "pw", &status, &length);
    // Has to hold before plain and length are used; a failure ends the test here.
    ASSERT_EQ(status, statusOk);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(plain), static_cast<qsizetype>(length)),
              "some notes\n");
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(plain);
    EXPECT_EQ(read("notes.txt"), "some notes\n") << "the input is never changed";
}

TEST_F(FileTool, DecryptingReplacesAnExistingFile) {
    put("notes.txt", "the original");
    ASSERT_TRUE(encryptFileTo(path("notes.txt"), path("notes.txt.sdat"), "pw").succeeded());
    // One byte longer than the original (13 against 12), so writing over it without truncating
    // would show as "the originale".
    put("notes.txt", "changed since");
    ASSERT_TRUE(decryptFileTo(path("notes.txt.sdat"), path("notes.txt"), "pw").succeeded());
    EXPECT_EQ(read("notes.txt"), "the original");
}

// A container or a decrypted file the tool creates is the owner's alone, even under a umask
// that would let everyone read it; one it replaces keeps the permissions it had.
TEST_F(FileTool, NewOutputsAreTheOwnersAloneAndReplacedOnesKeepTheirPermissions) {
    put("notes.txt", "some notes");
    // Each mask makes one half of the test telling. Under 022 a plain 0666 creation would give
    // 0644, so 0600 has to be asked for; under 077 a replacement made for 0640 would end as 0600
    // unless the old mode is set on it.
    for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask == 022 ? "umask 022" : "umask 077");
        // Both outputs have to be absent for the first half of the round to create them; the
        // second half then replaces them.
        QFile::remove(path("notes.txt.sdat"));
        QFile::remove(path("back.txt"));
        const test::ScopedUmask umask(mask);
        ASSERT_TRUE(encryptFileTo(path("notes.txt"), path("notes.txt.sdat"), "pw").succeeded());
        ASSERT_TRUE(decryptFileTo(path("notes.txt.sdat"), path("back.txt"), "pw").succeeded());
        EXPECT_EQ(modeOf("notes.txt.sdat"), 0600u);
        EXPECT_EQ(modeOf("back.txt"), 0600u);
        EXPECT_EQ(read("back.txt"), "some notes");

        setMode("notes.txt.sdat", 0640);
        setMode("back.txt", 0644);
        ASSERT_TRUE(encryptFileTo(path("notes.txt"), path("notes.txt.sdat"), "pw").succeeded());
        ASSERT_TRUE(decryptFileTo(path("notes.txt.sdat"), path("back.txt"), "pw").succeeded());
        EXPECT_EQ(modeOf("notes.txt.sdat"), 0640u);
        EXPECT_EQ(modeOf("back.txt"), 0644u);
    }
}

TEST_F(FileTool, FailuresWriteNothingAndKeepTheOldOutput) {
    put("notes.txt", "text");
    ASSERT_TRUE(encryptFileTo(path("notes.txt"), path("notes.txt.sdat"), "pw").succeeded());
    // The length is given because the literal holds a NUL byte; without it the array would end
    // after the first byte.
    put("v3.sdat", QByteArray("\x03\x00", 2));
    put("v6.sdat", QByteArray("\x06\x00", 2));
    put("plain.sdat", "this is no container");
    put("cut.sdat", read("notes.txt.sdat").left(40));
    // A regular file in the place of a parent folder makes "blocker/out" impossible to create
    // whatever the user's rights are, so the case also holds for root.
    put("blocker", "a file, not a folder");

    const struct {
        const char* name;
        bool encrypt;
        QString input;
        QString output;
        QString password;
        FileToolOutcome::Kind kind;
    } cases[] = {
        {"wrong password", false, "notes.txt.sdat", "out", "nope", FileToolOutcome::damaged},
        {"version 3", false, "v3.sdat", "out", "pw", FileToolOutcome::versionTooOld},
        {"version 6", false, "v6.sdat", "out", "pw", FileToolOutcome::versionTooNew},
        {"text file", false, "plain.sdat", "out", "pw", FileToolOutcome::versionTooNew},
        {"cut off", false, "cut.sdat", "out", "pw", FileToolOutcome::damaged},
        {"missing input", true, "missing", "out", "pw", FileToolOutcome::inputUnreadable},
        {"folder as input", true, ".", "out", "pw", FileToolOutcome::inputUnreadable},
        {"output is input", true, "notes.txt", "notes.txt", "pw", FileToolOutcome::outputIsInput},
        {"output under a file", true, "notes.txt", "blocker/out", "pw",
         FileToolOutcome::outputUnwritable},
    };
    for (const auto& c : cases) {
        // Written anew for each case, so an output damaged by one case cannot be mistaken for the
        // work of the next.
        put("out", "previous output");
        // "." in the table stands for the test's folder itself.
        const QString input = c.input == "." ? dir_.path() : path(c.input);
        const FileToolOutcome result = c.encrypt ? encryptFileTo(input, path(c.output), c.password)
                                                 : decryptFileTo(input, path(c.output), c.password);
        if (c.kind == FileToolOutcome::damaged) {
            // A wrong password fails the digest in a few cases instead.
            EXPECT_TRUE(result.kind == FileToolOutcome::damaged ||
                        result.kind == FileToolOutcome::wrongPassword)
                << c.name;
        } else {
            EXPECT_EQ(result.kind, c.kind) << c.name;
        }
        EXPECT_EQ(read("out"), "previous output") << c.name;
        // This matters most for the case whose output is its input: the refusal has to come before
        // the file is touched.
        EXPECT_EQ(read("notes.txt"), "text") << c.name;
    }
    // Runs after all the cases. None of the names put above contains ".tmp" or starts with a dot,
    // so a match is a temporary file that a failed operation did not remove.
    for (const QString& name : files()) {
        EXPECT_FALSE(name.contains(".tmp") || name.startsWith("."))
            << "left behind: " << name.toStdString();
    }
}

TEST_F(FileTool, PipeIsRefusedWithoutBlocking) {
    // Nobody opens the pipe's other end, so an ordinary blocking open for reading would wait
    // forever and the test would hang instead of failing.
    ASSERT_EQ(mkfifo(path("pipe").toLocal8Bit().constData(), 0600), 0);
    const FileToolOutcome result = encryptFileTo(path("pipe"), path("pipe.sdat"), "pw");
    EXPECT_EQ(result.kind, FileToolOutcome::inputUnreadable);
    EXPECT_FALSE(QFile::exists(path("pipe.sdat")));
}

// The devices are nodes of the test's own with the numbers of /dev/null and /dev/full, so that
// a fault cannot replace the machine's devices.
class FileToolDevices : public FileTool {
protected:
    // Making device nodes usually takes root's privileges. Skipping in SetUp also keeps the test's
    // body from running, so without them these tests count as skipped, not failed.
    void SetUp() override {
        for (const auto& [name, minor] : {std::pair{"null", 3u}, std::pair{"full", 7u}}) {
            if (::mknod(QFile::encodeName(path(name)).constData(), S_IFCHR | 0666,
                        ::makedev(1, minor)) != 0) {
                GTEST_SKIP() << "cannot make device nodes here";
            }
        }
    }
    // Replacing the node by renaming a finished temporary file over it would leave a regular file
    // under the name, and this would turn false.
    bool isDevice(const char* name) const {
        struct stat st {};
        return ::stat(QFile::encodeName(path(name)).constData(), &st) == 0 && S_ISCHR(st.st_mode);
    }
};

TEST_F(FileToolDevices, AreWrittenToNotReplaced) {
    put("data.bin", randomPayload(100000));
    ASSERT_EQ(encryptFileTo(path("data.bin"), path("null"), "pw").kind, FileToolOutcome::written);
    // The device keeps nothing that could be read back, so decrypting needs a container in a
    // regular file.
    ASSERT_TRUE(encryptFileTo(path("data.bin"), path("data.bin.sdat"), "pw").succeeded());
    ASSERT_EQ(decryptFileTo(path("data.bin.sdat"), path("null"), "pw").kind,
              FileToolOutcome::written);
    EXPECT_TRUE(isDevice("null"));
}

// A version 6 container goes to a device in one pass: its key is derived once.
TEST_F(FileToolDevices, TakeAVersion6ContainerWithOneDerivation) {
    put("note.txt", "a note");
    ASSERT_TRUE(encryptFileTo(path("note.txt"), path("note.sdat"), "pw", nullptr,
                              os::ExistingOutput::replace, StrongFormat{1, 8, 1})
                    .succeeded());
    // Created after the encryption, whose own derivation must not be counted.
    const test::CountingDeriver counting;
    EXPECT_EQ(decryptFileTo(path("note.sdat"), path("null"), "pw").kind, FileToolOutcome::written);
    EXPECT_EQ(counting.derivations(), 1);
    EXPECT_TRUE(isDevice("null"));
}

// Long inputs are written from a thread of their own; a write that fails there still ends the
// operation with the output's error.
TEST_F(FileToolDevices, AFullDeviceFailsTheOperation) {
    put("big.bin", randomPayload(3 << 20));
    // Encrypts to a regular file first, so that decrypting has a valid 3 MiB container and can
    // fail only at its output.
    ASSERT_TRUE(encryptFileTo(path("big.bin"), path("big.bin.sdat"), "pw").succeeded());
    for (const bool encrypt : {true, false}) {
        const FileToolOutcome result =
            encrypt ? encryptFileTo(path("big.bin"), path("full"), "pw")
                    : decryptFileTo(path("big.bin.sdat"), path("full"), "pw");
        EXPECT_EQ(result.kind, FileToolOutcome::outputUnwritable) << encrypt;
        EXPECT_EQ(result.fault.kind, os::FileFault::system) << encrypt;
        // Every write to a device with /dev/full's numbers fails with ENOSPC; the code has to
        // arrive here unchanged from where the write was made.
        EXPECT_EQ(result.fault.code, ENOSPC) << encrypt;
    }
    EXPECT_TRUE(isDevice("full"));
}

TEST_F(FileTool, CancelStopsAndWritesNothing) {
    put("big.bin", randomPayload(4 << 20));
    put("big.bin.sdat", "previous");
    FileToolProgress progress;
    // Set before the call, so the result does not depend on how fast a thread gets to run.
    progress.cancelRequested = true;
    EXPECT_EQ(encryptFileTo(path("big.bin"), path("big.bin.sdat"), "pw", &progress).kind,
              FileToolOutcome::cancelled);
    EXPECT_EQ(read("big.bin.sdat"), "previous");
}

// The cheapest cost a reader takes: the derivations are counted, not waited for.
constexpr StrongFormat quickCost{1, 8, 1};

// However many passes an output needs, a version 6 key is derived once: to a file (one pass),
// and to a descriptor (a pass that checks the whole container, then one that writes it).
TEST_F(FileTool, AVersion6KeyIsDerivedOnceWhateverTheOutput) {
    put("note.txt", "a note of text\n");
    ASSERT_TRUE(encryptFileTo(path("note.txt"), path("strong.sdat"), "pw", nullptr,
                              os::ExistingOutput::replace, quickCost)
                    .succeeded());
    ASSERT_TRUE(encryptFileTo(path("note.txt"), path("original.sdat"), "pw").succeeded());
    // Gives the text that reaches the descriptor, or a marker if the operation fails. Nobody reads
    // while writeDocumentText runs; that works because the 15 bytes of text fit in the pipe's
    // buffer. A text larger than the buffer would block it.
    const auto shown = [this](const char* container, const char* password) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return QByteArray("<no pipe>");
        }
        const FileToolOutcome result = writeDocumentText(path(container), ends[1], password);
        ::close(ends[1]);
        QByteArray text(100, '\0');
        const ssize_t got = ::read(ends[0], text.data(), 100);
        ::close(ends[0]);
        // A failed read gives -1, which must not become a size.
        text.resize(got > 0 ? got : 0);
        return result.succeeded() ? text : QByteArray("<not written>");
    };
    const QByteArray text("a note of text\n");
    const QByteArray none("<not written>");
    const struct {
        const char* name;
        std::function<QByteArray()> run; // what was written
        int derivations;
        QByteArray written;
    } cases[] = {
        {"decrypted to a file",
         [&] {
             return decryptFileTo(path("strong.sdat"), path("out.txt"), "pw").succeeded()
                        ? read("out.txt")
                        : none;
         },
         1, text},
        {"shown on a descriptor", [&] { return shown("strong.sdat", "pw"); }, 1, text},
        {"shown under a wrong password", [&] { return shown("strong.sdat", "wrong"); }, 1, none},
        {"the original format shown", [&] { return shown("original.sdat", "pw"); }, 0, text},
    };
    for (const auto& c : cases) {
        // Removes what an earlier case decrypted, so that the text read back comes from this
        // case's run.
        QFile::remove(path("out.txt"));
        // The run is stored as a function and called only below, so this counter is in place
        // before the case derives anything, and each case starts from 0.
        const test::CountingDeriver counting;
        EXPECT_EQ(c.run(), c.written) << c.name;
        EXPECT_EQ(counting.derivations(), c.derivations) << c.name;
    }
}

// The Tools window's Cancel stops a key being derived: the operation ends cancelled, as when it
// stops a read, and writes nothing.
TEST_F(FileTool, ACancelThatStopsTheKeysDerivationEndsCancelled) {
    put("note.txt", "a note");
    ASSERT_TRUE(encryptFileTo(path("note.txt"), path("note.sdat"), "pw", nullptr,
                              os::ExistingOutput::replace, quickCost)
                    .succeeded());
    put("out.txt", "previous");
    // The deriver below captures nothing, so it reaches this test's progress through a static
    // pointer.
    static FileToolProgress* cancelling = nullptr;
    FileToolProgress progress;
    cancelling = &progress;
    // Plays a user who cancels in the middle of a derivation: it raises the flag and reports that
    // no key is wanted, without deriving. This makes the moment of the cancel the same in every
    // run.
    const KeyDeriver previous = setKeyDeriver([](const Argon2idJob*) {
        cancelling->cancelRequested = true;
        return keyNotWanted;
    });
    const FileToolOutcome encrypted =
        encryptFileTo(path("note.txt"), path("again.sdat"), "pw", &progress,
                      os::ExistingOutput::replace, quickCost);
    // The deriver left the flag raised. Without this reset the decryption could end cancelled
    // before it asked for a key, and the derivation would not be tested.
    progress.cancelRequested = false;
    const FileToolOutcome decrypted =
        decryptFileTo(path("note.sdat"), path("out.txt"), "pw", &progress);
    // Put back before the checks and with no ASSERT in between, so no way out of the test leaves a
    // deriver installed that points to a local progress.
    setKeyDeriver(previous);
    EXPECT_EQ(encrypted.kind, FileToolOutcome::cancelled);
    EXPECT_FALSE(QFile::exists(path("again.sdat")));
    EXPECT_EQ(decrypted.kind, FileToolOutcome::cancelled);
    EXPECT_EQ(read("out.txt"), "previous");
}

// The Tools window says "Checking the password" until the key is ready: while a version 6 key
// is derived nothing says it is, and once data has gone out with it, it is; a wrong password
// never makes it so.
TEST_F(FileTool, TheKeyIsReadyOnlyOnceItsDataFlows) {
    put("data.bin", randomPayload(3 << 20));
    // Made before the watching deriver is installed, so this derivation is not recorded.
    ASSERT_TRUE(encryptFileTo(path("data.bin"), path("data.sdat"), "pw", nullptr,
                              os::ExistingOutput::replace, quickCost)
                    .succeeded());
    static FileToolProgress* watched = nullptr;
    static KeyDeriver deriving = nullptr;
    static std::vector<bool> readyWhileDeriving;
    // Installing returns the deriver that was there, and the lambda passes each job on to it, so
    // the keys are real. It reads the static only when called, by which time the assignment is
    // done.
    deriving = setKeyDeriver([](const Argon2idJob* job) {
        readyWhileDeriving.push_back(watched->keyReady.load());
        return deriving(job);
    });
    const struct {
        const char* name;
        std::function<FileToolOutcome(FileToolProgress&)> run;
        bool readyAfter;
    } cases[] = {
        {"encrypted",
         [&](FileToolProgress& progress) {
             return encryptFileTo(path("data.bin"), path("again.sdat"), "pw", &progress,
                                  os::ExistingOutput::replace, quickCost);
         },
         true},
        {"decrypted",
         [&](FileToolProgress& progress) {
             return decryptFileTo(path("data.sdat"), path("out.bin"), "pw", &progress);
         },
         true},
        {"under a wrong password",
         [&](FileToolProgress& progress) {
             return decryptFileTo(path("data.sdat"), path("out.bin"), "wrong", &progress);
         },
         false},
    };
    for (const auto& c : cases) {
        // A new progress for each case; one used before could still say that the key is ready. The
        // watching deriver is pointed to it before the run.
        FileToolProgress progress;
        watched = &progress;
        readyWhileDeriving.clear();
        c.run(progress);
        // Compares the whole list, so it checks two things: the key was derived exactly once, and
        // it was not reported ready at that moment. A second derivation would add an entry and
        // fail.
        EXPECT_EQ(readyWhileDeriving, std::vector<bool>{false}) << c.name;
        EXPECT_EQ(progress.keyReady.load(), c.readyAfter) << c.name;
    }
    setKeyDeriver(deriving);
}

TEST_F(FileTool, ProgressCountsTheInput) {
    put("data.bin", randomPayload(1 << 20));
    FileToolProgress progress;
    ASSERT_TRUE(
        encryptFileTo(path("data.bin"), path("data.bin.sdat"), "pw", &progress).succeeded());
    // Both counts are in bytes of the input, 1 << 20 = 1048576, not of the container written from
    // it, and they meet when the operation is done.
    EXPECT_EQ(progress.totalBytes.load(), 1u << 20);
    EXPECT_EQ(progress.bytesRead.load(), 1u << 20);
}

} // namespace
} // namespace veilnote
