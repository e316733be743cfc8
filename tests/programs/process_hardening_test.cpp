// Every program marks itself not dumpable and sets its core limit to zero before anything
// else, so that neither a crash nor another process of the same user reads what it holds. A
// probe preloaded into each program reports both as the program leaves them.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

TEST(ProcessHardening, NoProgramCanBeDumpedOrRead) {
    QTemporaryDir dir;
    // The key derivation program's request (derive/src/derive_request.h): 8 KiB, one pass, one
    // lane, a key of 32 bytes, a salt of 16, a password of 2.
    const QByteArray derivation =
        "VNd1" + QByteArray::fromHex("080000000100000001000000200000001000000002000000") +
        QByteArray(16, 's') + "pw";
    const struct {
        const char* program;
        QStringList arguments;
        QByteArray input;
    } programs[] = {
        {VEILNOTE_EDITOR, {"--version"}, {}},
        {VEILNOTE_CLI, {"--version"}, {}},
        {VEILNOTE_THUMBNAILER, {"-s", "64", "x.vnote", dir.filePath("t.png")}, {}},
        {VEILNOTE_DERIVE, {}, derivation},
    };
    for (const auto& p : programs) {
        const QString report = dir.filePath("report");
        QFile::remove(report);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", VEILNOTE_PROCESS_PROBE);
        env.insert("VEILNOTE_PROBE_REPORT", report);
        env.insert("ASAN_OPTIONS", "verify_asan_link_order=0");
        process.setProcessEnvironment(env);
        process.start(QString::fromUtf8(p.program), p.arguments);
        process.write(p.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000)) << p.program;
        EXPECT_EQ(process.exitCode(), 0)
            << p.program << process.readAllStandardError().toStdString();
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << p.program;
        EXPECT_EQ(file.readAll(), "dumpable 0 core 0\n") << p.program;
    }
}

} // namespace
