// The editor beside two real Syncthing instances: a document open on one machine, saved there
// and on the other while they were apart. The copy Syncthing makes of this machine's save
// reaches the open window, is found by a window opened on the other machine too, and is merged:
// both machines' changes are kept, and once the merge is saved the copy goes to the trash, a
// removal that reaches the other machine with the merged document. Skipped (77) where Syncthing
// is not installed.
#include "application/veilnote_app.h"
#include "document_window/bars/conflict_bar.h"
#include "document_window/content_view.h"
#include "document_window/document_window.h"
#include "editor_fixture.h"
#include "merge_window/merge_dialog.h"
#include "scripted_prompts.h"
#include "syncthing_pair.h"
#include "veilnote/document/conflict_copies.h"
#include "veilnote/document/document_file.h"
#include "window_helpers.h"

#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace veilnote;
using test::SyncthingPair;

class SyncthingEditorTest : public QObject, test::EditorFixture {
    Q_OBJECT

    static QByteArray documentBytes(const QString& text) {
        VeilnoteDocument document;
        document.setPassword(QStringLiteral("pw"));
        document.plain = text;
        return document.fileContents();
    }

    static QString textOf(const QString& file) {
        try {
            VeilnoteDocument document = readDocument(file);
            document.decrypt(QStringLiteral("pw"));
            return document.plain;
        } catch (const std::exception& error) {
            return QStringLiteral("<%1>").arg(QString::fromUtf8(error.what()));
        }
    }

    static qsizetype copiesOf(const QString& document) {
        try {
            return conflictCopiesOf(document).size();
        } catch (const FileError&) {
            return -1;
        }
    }

private slots:
    void initTestCase() { setUpTestCase(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void bothMachinesChangesAreKeptAndTheCopysRemovalSyncs() {
        QTemporaryDir root;
        SyncthingPair pair;
        QVERIFY2(pair.start(root.path()), qPrintable(pair.error()));
        const QString onA = pair.path(SyncthingPair::a, QStringLiteral("notes.vnote"));
        const QString onB = pair.path(SyncthingPair::b, QStringLiteral("notes.vnote"));
        QVERIFY(SyncthingPair::writeFile(onA, documentBytes(QStringLiteral("one\ntwo\nthree\n")),
                                         QDateTime::currentDateTime().addSecs(-120)));
        QVERIFY2(pair.rescan(SyncthingPair::a), qPrintable(pair.error()));
        QVERIFY(SyncthingPair::waitUntil(
            [&] { return SyncthingPair::contents(onB) == SyncthingPair::contents(onA); }));

        // Open on a; apart, a's window saves a change to the first line, b one to the last,
        // later, so that b's keeps the name.
        DocumentWindow* window = app_->openFile(onA);
        QVERIFY(window != nullptr && unlock(window, QStringLiteral("pw")));
        QVERIFY2(pair.pause(), qPrintable(pair.error()));
        QTextCursor(window->contentView()->textArea()->document())
            .insertText(QStringLiteral("a: "));
        QVERIFY(window->save());
        QVERIFY(SyncthingPair::writeFile(onB, documentBytes(QStringLiteral("one\ntwo\nthree, b\n")),
                                         QDateTime::currentDateTime().addSecs(60)));
        QVERIFY2(pair.rescan(SyncthingPair::a), qPrintable(pair.error()));
        QVERIFY2(pair.rescan(SyncthingPair::b), qPrintable(pair.error()));
        QVERIFY2(pair.resume(), qPrintable(pair.error()));

        // a's save is the copy now, on both machines; the open window offers it.
        QVERIFY2(SyncthingPair::waitUntil([&] {
                     return copiesOf(onA) == 1 && copiesOf(onB) == 1 &&
                            window->conflictBar()->isVisible();
                 }),
                 qPrintable(QStringLiteral("copies on a: %1, on b: %2, the bar %3")
                                .arg(copiesOf(onA))
                                .arg(copiesOf(onB))
                                .arg(window->conflictBar()->isVisible() ? "shown" : "hidden")));
        QCOMPARE(textOf(onA), QStringLiteral("one\ntwo\nthree, b\n"));

        // A window opened on b offers it as it opens.
        DocumentWindow* onOther = app_->openFile(onB);
        QVERIFY(onOther != nullptr && unlock(onOther, QStringLiteral("pw")));
        QTRY_VERIFY(onOther->conflictBar()->isVisible());
        onOther->close();

        // Merged on a: both changes, from the version the window read.
        QTest::mouseClick(window->conflictBar()->mergeButton(), Qt::LeftButton);
        MergeDialog* merge = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((merge = window->findChild<MergeDialog*>()) != nullptr &&
                                     merge->isVisible() && !merge->isComparing(),
                                 30000);
        auto* accept = merge->findChild<QPushButton*>(QStringLiteral("accept"));
        QVERIFY(accept != nullptr && accept->isEnabled());
        QTest::mouseClick(accept, Qt::LeftButton);
        const QString merged = QStringLiteral("a: one\ntwo\nthree, b\n");
        QTRY_COMPARE(window->contentView()->textArea()->toPlainText(), merged);
        QVERIFY(window->save());
        QCOMPARE(prompts_.changedQuestions, 0);
        QCOMPARE(copiesOf(onA), 0);

        QVERIFY2(pair.rescan(SyncthingPair::a), qPrintable(pair.error()));
        QVERIFY2(
            SyncthingPair::waitUntil([&] { return copiesOf(onB) == 0 && textOf(onB) == merged; }),
            qPrintable(QStringLiteral("on b: %1 copies, the text %2")
                           .arg(copiesOf(onB))
                           .arg(textOf(onB))));
    }
};

int main(int argc, char** argv) {
    if (!SyncthingPair::available()) {
        std::puts("syncthing missing: skipped");
        return 77;
    }
    QApplication app(argc, argv);
    SyncthingEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "syncthing_editor_test.moc"
