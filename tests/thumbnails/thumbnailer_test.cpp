// veilnote-thumbnailer as file managers call it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Blocks for at most 30 seconds and hands back the exit code the tests compare: 0 for a written
// picture, 1 for an output that cannot be written, 2 for malformed arguments.
int runThumbnailer(const QStringList& arguments, QString* errors = nullptr) {
    QProcess process;
    process.start(QStringLiteral(VEILNOTE_THUMBNAILER), arguments);
    process.waitForFinished(30000);
    if (errors != nullptr) {
        *errors = QString::fromUtf8(process.readAllStandardError());
    }
    return process.exitCode();
}

class Thumbnailer : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    // The ASSERT inside needs a void function, and its failure leaves only this helper, not the
    // calling test. The file is closed on return, so the bytes are on disk before the thumbnailer
    // starts.
    void put(const QString& name, const QByteArray& bytes) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as empty, just like an empty one, so callers must rule
    // out emptiness themselves.
    QByteArray read(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir_;
};

TEST_F(Thumbnailer, EveryDocumentGetsTheSamePicture) {
    put("empty.vnote", {});
    put("random.vnote", QByteArray(100000, '\x5a'));
    // The explicit length 2 keeps the zero byte, at which a plain C string would end; the file is
    // 82 bytes long.
    put("real.vnote", QByteArray("\x05\x00", 2) + QByteArray(80, '\x11'));
    put("locked.vnote", "no read permission");
    QFile::setPermissions(path("locked.vnote"), QFileDevice::Permissions());
    // missing.vnote is deliberately never created.
    const QStringList inputs = {"empty.vnote", "random.vnote", "real.vnote", "missing.vnote",
                                "locked.vnote"};
    QByteArray first;
    for (const QString& input : inputs) {
        const QString output = input + ".png";
        ASSERT_EQ(runThumbnailer({"-s", "256", path(input), path(output)}), 0)
            << input.toStdString();
        // The first picture becomes the reference for the later inputs.
        if (first.isEmpty()) {
            first = read(output);
        }
        EXPECT_EQ(read(output), first) << input.toStdString();
    }
    // If no output could be read, the comparisons above would all match empty against empty; this
    // check catches that.
    EXPECT_FALSE(first.isEmpty());
}

TEST_F(Thumbnailer, PictureFitsTheSizeAskedFor) {
    for (const int size : {128, 256, 512, 1024}) {
        const QString output = path(QStringLiteral("t%1.png").arg(size));
        ASSERT_EQ(runThumbnailer({"-s", QString::number(size), "x.vnote", output}), 0);
        QImage image;
        ASSERT_TRUE(image.load(output, "PNG")) << size;
        // The longer side must hit the size exactly: for 256, a 256x192 picture passes and a
        // 200x200 one fails.
        EXPECT_EQ(std::max(image.width(), image.height()), size);
        EXPECT_LE(image.width(), size);
        EXPECT_LE(image.height(), size);
    }
}

TEST_F(Thumbnailer, ErrorsOnlyForTheOutputOrTheArguments) {
    // A regular file cannot be a directory, so opening anything beneath it fails even for root.
    put("blocker", "a file");
    QString errors;
    EXPECT_EQ(runThumbnailer({"-s", "128", "x.vnote", path("blocker/out.png")}, &errors), 1);
    EXPECT_TRUE(errors.contains("out.png")) << errors.toStdString();

    const QList<QStringList> malformed = {
        {},
        {"-s", "128", "x.vnote"},
        {"-s", "0", "x.vnote", path("a.png")},
        {"-s", "big", "x.vnote", path("a.png")},
        {"-s"},
        {"--bogus", "-s", "128", "x.vnote", path("a.png")},
        {"-s", "128", "x.vnote", path("a.png"), "extra"},
    };
    for (const QStringList& arguments : malformed) {
        EXPECT_EQ(runThumbnailer(arguments), 2) << arguments.join(' ').toStdString();
    }
    // No rejected call may leave a.png behind.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"blocker"});
}

// Run as root, replacing the output path would turn a device into a PNG file. The device
// here is a node of the test's own with the numbers of /dev/full, so a fault cannot harm the
// machine's.
TEST_F(Thumbnailer, ADeviceAsOutputIsWrittenToNeverReplaced) {
    const QByteArray device = QFile::encodeName(path("full"));
    // Making a device node takes privileges, so an ordinary user's run skips here.
    if (::mknod(device.constData(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here";
    }
    QString errors;
    EXPECT_EQ(runThumbnailer({"-s", "128", "x.vnote", path("full")}, &errors), 1);
    // Opening such a device succeeds and writing to it fails, so the error must come from the
    // write.
    EXPECT_TRUE(errors.contains("No space left on device")) << errors.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(device.constData(), &st), 0);
    // Renaming a finished picture over the path would leave a regular file here.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

} // namespace
