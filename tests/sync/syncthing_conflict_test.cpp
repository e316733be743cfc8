// A real conflict, as Syncthing makes one: a document synced between two instances, changed on
// both sides while they were apart. The copy it makes is found by the conflict copy listing and
// by `veilnote-cli conflicts` on both sides, and removing it on one side removes it on the other.
// Skipped (77) where Syncthing is not installed.
#include "syncthing_pair.h"
#include "veilnote/document/conflict_copies.h"
#include "veilnote/document/document_file.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace veilnote {
namespace {

using test::SyncthingPair;

QByteArray documentBytes(const char* text) {
    VeilnoteDocument document;
    document.setPassword(QStringLiteral("pw"));
    document.plain = QString::fromUtf8(text);
    return document.fileContents();
}

QString textOf(const QString& path) {
    try {
        VeilnoteDocument document = readDocument(path);
        document.decrypt(QStringLiteral("pw"));
        return document.plain;
    } catch (const std::exception& error) {
        return QStringLiteral("<%1>").arg(QString::fromUtf8(error.what()));
    }
}

QList<ConflictCopy> copiesOf(const QString& document) {
    try {
        return conflictCopiesOf(document);
    } catch (const FileError&) {
        return {};
    }
}

struct CliRun {
    int exitCode = -1;
    QString out;
};

CliRun conflictsCommand(const QString& argument) {
    QProcess process;
    process.start(QStringLiteral(VEILNOTE_CLI), {QStringLiteral("conflicts"), argument});
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << "veilnote-cli did not finish";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

TEST(SyncthingConflict, ACopyOfTheOlderChangeIsFoundOnBothSidesAndItsRemovalSyncs) {
    QTemporaryDir root;
    SyncthingPair pair;
    ASSERT_TRUE(pair.start(root.path())) << pair.error().toStdString();
    const QString onA = pair.path(SyncthingPair::a, QStringLiteral("notes.vnote"));
    const QString onB = pair.path(SyncthingPair::b, QStringLiteral("notes.vnote"));

    // The document as both machines have it.
    writeDocument(onA, [] {
        VeilnoteDocument document;
        document.setPassword(QStringLiteral("pw"));
        document.plain = QStringLiteral("as both have it");
        return document;
    }());
    ASSERT_TRUE(pair.rescan(SyncthingPair::a)) << pair.error().toStdString();
    ASSERT_TRUE(SyncthingPair::waitUntil([&] {
        return SyncthingPair::contents(onB) == SyncthingPair::contents(onA);
    })) << "the document did not reach b";

    // Apart, each side changes it; a's change is the older one.
    const QDateTime changed = QDateTime::currentDateTime();
    ASSERT_TRUE(pair.pause()) << pair.error().toStdString();
    ASSERT_TRUE(SyncthingPair::writeFile(onA, documentBytes("changed on a"), changed.addSecs(-60)));
    ASSERT_TRUE(SyncthingPair::writeFile(onB, documentBytes("changed on b"), changed));
    ASSERT_TRUE(pair.rescan(SyncthingPair::a)) << pair.error().toStdString();
    ASSERT_TRUE(pair.rescan(SyncthingPair::b)) << pair.error().toStdString();
    ASSERT_TRUE(pair.resume()) << pair.error().toStdString();

    // The newer change keeps the name on both sides; the older one becomes a copy on a, which
    // then reaches b.
    ASSERT_TRUE(SyncthingPair::waitUntil([&] {
        return copiesOf(onA).size() == 1 && copiesOf(onB).size() == 1 &&
               textOf(onA) == QLatin1String("changed on b") &&
               textOf(onB) == QLatin1String("changed on b");
    })) << "no conflict copy on both sides: a has "
        << copiesOf(onA).size() << ", b " << copiesOf(onB).size()
        << "; a's document: " << textOf(onA).toStdString();
    const QDateTime found = QDateTime::currentDateTime();
    for (const QString& document : {onA, onB}) {
        const ConflictCopy copy = copiesOf(document).front();
        EXPECT_EQ(copy.engine, ConflictCopy::Engine::syncthing);
        EXPECT_TRUE(copy.timeKnown);
        // Named in local time, to the second, when the conflict was found.
        EXPECT_GE(copy.made, changed.addSecs(-1)) << copy.made.toString().toStdString();
        EXPECT_LE(copy.made, found) << copy.made.toString().toStdString();
        // The device named is the one whose change won.
        EXPECT_EQ(copy.from, pair.shortId(SyncthingPair::b));
        EXPECT_EQ(textOf(copy.path), QStringLiteral("changed on a")) << copy.path.toStdString();
        EXPECT_TRUE(
            conflictCopyOf(QStringLiteral("notes.vnote"), copy.path.section(QLatin1Char('/'), -1)));
    }
    const QString copyName = copiesOf(onA).front().path.section(QLatin1Char('/'), -1);
    EXPECT_EQ(copiesOf(onB).front().path.section(QLatin1Char('/'), -1), copyName);

    // The command line lists it on each side, for the folder and for the document.
    for (const SyncthingPair::Side side : {SyncthingPair::a, SyncthingPair::b}) {
        const QString document = pair.path(side, QStringLiteral("notes.vnote"));
        const QString line =
            document + QLatin1Char('\t') + pair.path(side, copyName) +
            QStringLiteral("\tSyncthing\t") +
            copiesOf(document).front().made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QLatin1Char('\n');
        for (const QString& argument : {pair.folder(side), document}) {
            const CliRun r = conflictsCommand(argument);
            EXPECT_EQ(r.exitCode, 0) << argument.toStdString();
            EXPECT_EQ(r.out.toStdString(), line.toStdString());
        }
    }

    // Merged and removed on a, the copy goes on b too.
    ASSERT_TRUE(QFile::remove(pair.path(SyncthingPair::a, copyName)));
    ASSERT_TRUE(pair.rescan(SyncthingPair::a)) << pair.error().toStdString();
    ASSERT_TRUE(SyncthingPair::waitUntil([&] { return copiesOf(onB).isEmpty(); }))
        << "the copy's removal did not reach b";
    EXPECT_EQ(conflictsCommand(pair.folder(SyncthingPair::b)).exitCode, 10);
    EXPECT_EQ(textOf(onB), QStringLiteral("changed on b"));
}

} // namespace
} // namespace veilnote

int main(int argc, char** argv) {
    if (!veilnote::test::SyncthingPair::available()) {
        std::puts("syncthing missing: skipped");
        return 77;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
