// Which files are a document's conflict copies, and what their names say: the names the sync
// engines give, tricky document names among them, names that only look like a copy's, and
// files that are not the user's own or not files at all.
#include "veilnote/document/conflict_copies.h"
#include "veilnote/document/document_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace veilnote {
namespace {

using Engine = ConflictCopy::Engine;

// Owner given to a file and to a link in the tests below, only when they run as root, since giving
// something away needs root. It has to differ from the user the tests run as, or the lookup would
// rightly take the file as its own.
constexpr uid_t otherUser = 65534;

// A row of either table below. Rows of names that are no copy leave `made` and `from` empty and
// hold no engine, so `engine` may be dereferenced only for rows of `copies`. The strings are UTF-8
// and are decoded with fromUtf8 before use.
struct NameCase {
    const char* document;
    const char* file;
    std::optional<Engine> engine; // none: not a copy
    const char* made = "";        // "yyyy-MM-dd HH:mm:ss", local time
    const char* from = "";
};

// The names the engines give a copy, beside documents whose names make finding them harder.
const NameCase copies[] = {
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7.vnote", Engine::syncthing,
     "2024-03-15 14:22:33", "ABCDEF7"},
    {"notes.vnote", "notes (conflicted copy 2024-03-15 142233).vnote", Engine::nextcloud,
     "2024-03-15 14:22:33"},
    {"notes.vnote", "notes (Anna Müller's conflicted copy 2024-03-15).vnote", Engine::dropbox,
     "2024-03-15 00:00:00", "Anna Müller"},
    {"notes.vnote", "notes (SFConflict anna@example.org 2024-03-15-14-22-33).vnote",
     Engine::seafile, "2024-03-15 14:22:33", "anna@example.org"},
    {"my.daily.notes.vnote", "my.daily.notes.sync-conflict-20231231-235959-ZZ22772.vnote",
     Engine::syncthing, "2023-12-31 23:59:59", "ZZ22772"},
    {"Plan (draft) v2.vnote", "Plan (draft) v2 (conflicted copy 2024-02-29 000000).vnote",
     Engine::nextcloud, "2024-02-29 00:00:00"},
    {"Plan (draft) v2.vnote", "Plan (draft) v2 (Bob's laptop's conflicted copy 2024-01-02).vnote",
     Engine::dropbox, "2024-01-02 00:00:00", "Bob's laptop"},
    // A copy is a document of its own too, with copies of its own.
    {"notes.vnote", "notes.sync-conflict-20240101-101010-AAAAAAA.vnote", Engine::syncthing,
     "2024-01-01 10:10:10", "AAAAAAA"},
    {"notes.sync-conflict-20240101-101010-AAAAAAA.vnote",
     "notes.sync-conflict-20240101-101010-AAAAAAA.sync-conflict-20240202-121212-BBBBBBB.vnote",
     Engine::syncthing, "2024-02-02 12:12:12", "BBBBBBB"},
    {"Grüße 日本.vnote", "Grüße 日本 (SFConflict ü@例え.jp 2024-03-15-01-02-03).vnote",
     Engine::seafile, "2024-03-15 01:02:03", "ü@例え.jp"},
    {"README", "README.sync-conflict-20240315-142233-ABCDEF7", Engine::syncthing,
     "2024-03-15 14:22:33", "ABCDEF7"},
    {"README", "README (conflicted copy 2024-03-15 142233)", Engine::nextcloud,
     "2024-03-15 14:22:33"},
    {".hidden", ".hidden.sync-conflict-20240315-142233-ABCDEF7", Engine::syncthing,
     "2024-03-15 14:22:33", "ABCDEF7"},
};

// Names that look like a copy's but are none of this document's.
const NameCase lookalikes[] = {
    {"notes.vnote", "notes.vnote", std::nullopt},
    {"notes.vnote", "note.sync-conflict-20240315-142233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7.txt", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7.vnote.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20241315-142233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240230-142233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-252233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142260-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF78.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-abcdef7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF1.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7\n.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-٢٠٢٤0315-142233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes.sync-conflict-2024031-5142233-ABCDEF7.vnote", std::nullopt},
    {"notes.vnote", "notes (conflicted copy 2024-03-15 1422).vnote", std::nullopt},
    {"notes.vnote", "notes (conflicted copy 2024-03-15 142233.vnote", std::nullopt},
    {"notes.vnote", "notes(conflicted copy 2024-03-15 142233).vnote", std::nullopt},
    {"notes.vnote", "notes ('s conflicted copy 2024-03-15).vnote", std::nullopt},
    {"notes.vnote", "notes (Anna's conflicted copy 2024-13-15).vnote", std::nullopt},
    {"notes.vnote", "notes (Anna's conflicted copy 2024-03-15 142233).vnote", std::nullopt},
    {"notes.vnote", "notes (SFConflict 2024-03-15-14-22-33).vnote", std::nullopt},
    {"notes.vnote", "notes (SFConflict a@b.c 2024-03-15-14-22).vnote", std::nullopt},
    {"notes.vnote",
     "notes.sync-conflict-20240101-101010-AAAAAAA.sync-conflict-20240202-121212-BBBBBBB.vnote",
     std::nullopt},
    {"README", "README.sync-conflict-20240315-142233-ABCDEF7.txt", std::nullopt},
    {"README.txt", "README.sync-conflict-20240315-142233-ABCDEF7", std::nullopt},
};

// Works on bare names alone; no file is created. Every row of `copies` must be recognised and
// taken apart as the row says, and every row of `lookalikes` must give nothing.
TEST(ConflictCopyNames, WhatEachEnginesNameSays) {
    for (const NameCase& c : copies) {
        const QString file = QString::fromUtf8(c.file);
        const auto copy = conflictCopyOf(QString::fromUtf8(c.document), file);
        ASSERT_TRUE(copy.has_value()) << c.file;
        EXPECT_EQ(copy->engine, *c.engine) << c.file;
        EXPECT_EQ(copy->path, file);
        // An invalid date and time formats as an empty string, so a name whose time was not
        // understood fails here too.
        EXPECT_EQ(copy->made.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), c.made)
            << c.file;
        // The formatted text would read the same for a UTC time, so the local time the name is
        // meant in needs a check of its own.
        EXPECT_EQ(copy->made.timeSpec(), Qt::LocalTime) << c.file;
        // A Dropbox name carries a day without a time, so `made` is midnight and the flag says
        // that this is not a real time. The Nextcloud row ending in 000000 is midnight as well,
        // but there the time is known.
        EXPECT_EQ(copy->timeKnown, *c.engine != Engine::dropbox) << c.file;
        EXPECT_EQ(copy->from.toStdString(), c.from) << c.file;
    }
    // Most rows break a single detail of a good name: month 13 (20241315), 30 February, hour 25,
    // second 60, or a device part of six or eight characters where seven are needed.
    for (const NameCase& c : lookalikes) {
        EXPECT_FALSE(conflictCopyOf(QString::fromUtf8(c.document), QString::fromUtf8(c.file)))
            << c.document << " / " << c.file;
    }
}

// Gives each test an empty folder of its own to fill with `put`. What the tests look up is decided
// by names, kinds and owners, so every file has the same content.
class ConflictCopies : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // Putting a name again just rewrites the file, which the tables rely on, as several rows share
    // a document. The folder must exist already. A failed ASSERT leaves only this function, not
    // the test that called it.
    void put(const char* name) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.write("ciphertext");
    }
    // Keeps the order of the list, so comparing the result also checks how the copies were sorted.
    static QStringList names(const QList<ConflictCopy>& found) {
        QStringList names;
        for (const ConflictCopy& copy : found) {
            names.append(copy.path.section(QLatin1Char('/'), -1));
        }
        return names;
    }

    // Removed with its contents when the fixture is destroyed, at the end of each test.
    QTemporaryDir dir_;
};

// Fixture files with every name of both tables, in one folder: each document finds exactly its
// own copies, oldest first, and a copy's path is beside its document.
TEST_F(ConflictCopies, EachDocumentFindsItsOwnBesideIt) {
    // All files are in place before the first lookup, so every document is searched for among the
    // copies of the others and among the lookalikes.
    for (const NameCase& c : copies) {
        put(c.document);
        put(c.file);
    }
    for (const NameCase& c : lookalikes) {
        put(c.file);
    }
    // A document with several rows is looked up once per row, with the same expected list each
    // time; notes.vnote comes round five times.
    for (const NameCase& c : copies) {
        QStringList expected;
        QList<const NameCase*> ofThis;
        for (const NameCase& other : copies) {
            // Compares the text, as equal literals in different rows need not share an address.
            if (qstrcmp(other.document, c.document) == 0) {
                ofThis.append(&other);
            }
        }
        // Oldest first, and by the bytes of the name where times are equal. For notes.vnote, the
        // copy of 2024-01-01 leads, then Dropbox's at midnight on 2024-03-15. Three share 14:22:33
        // that day: "notes (SFConflict" precedes "notes (conflicted" because capitals sort before
        // small letters, and "notes.sync" comes last because a space sorts before a dot.
        std::stable_sort(ofThis.begin(), ofThis.end(), [](const NameCase* a, const NameCase* b) {
            // The times are zero-padded and of one width, so comparing them as text orders them by
            // time.
            const int byTime = qstrcmp(a->made, b->made);
            return byTime != 0 ? byTime < 0 : qstrcmp(a->file, b->file) < 0;
        });
        for (const NameCase* other : ofThis) {
            expected.append(QString::fromUtf8(other->file));
        }
        const QList<ConflictCopy> found = conflictCopiesOf(path(c.document));
        EXPECT_EQ(names(found).join(" | ").toStdString(), expected.join(" | ").toStdString());
        for (const ConflictCopy& copy : found) {
            EXPECT_TRUE(copy.path.startsWith(dir_.path() + QLatin1Char('/')))
                << copy.path.toStdString();
        }
    }
    // A relative path finds them beside it too.
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // README has two rows in `copies`; the lookalike ending in .txt must not add a third.
    const QList<ConflictCopy> relative = conflictCopiesOf(QStringLiteral("README"));
    EXPECT_EQ(relative.size(), 2);
    for (const ConflictCopy& copy : relative) {
        // The last section equals the whole path only if there is no slash, so a document given as
        // a bare name gets its copies as bare names, not as absolute paths.
        EXPECT_EQ(copy.path, copy.path.section(QLatin1Char('/'), -1));
    }
}

// What is named like a copy but is no file of the user's is never offered.
TEST_F(ConflictCopies, OnlyTheUsersOwnRegularFilesAreCopies) {
    // Every name put here besides the document's is a well-formed copy's name, so only the kind or
    // the owner of what bears it can rule it out.
    put("notes.vnote");
    put("notes (conflicted copy 2024-03-15 142233).vnote");
    // The link leads to a regular file of the user's that is itself a copy, so it has to be
    // refused for being a link, not for its target.
    ASSERT_TRUE(QFile::link(path("notes (conflicted copy 2024-03-15 142233).vnote"),
                            path("notes.sync-conflict-20240315-142233-ABCDEF7.vnote")));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("notes (SFConflict a@b.c 2024-03-15-14-22-33).vnote"));
    // Opening a FIFO to read normally waits for a writer, so a lookup that opened candidates to
    // inspect them could hang here.
    ASSERT_EQ(
        ::mkfifo(
            QFile::encodeName(path("notes (Anna's conflicted copy 2024-03-15).vnote")).constData(),
            0600),
        0);
    // Without root this case is left out and the expectation below still holds for the others.
    if (::geteuid() == 0) {
        put("notes.sync-conflict-20240316-000000-THEIRS2.vnote");
        ASSERT_EQ(
            ::chown(QFile::encodeName(path("notes.sync-conflict-20240316-000000-THEIRS2.vnote"))
                        .constData(),
                    otherUser, otherUser),
            0);
    }
    EXPECT_EQ(names(conflictCopiesOf(path("notes.vnote"))),
              QStringList{"notes (conflicted copy 2024-03-15 142233).vnote"});
}

TEST_F(ConflictCopies, AFolderThatCannotBeListedIsAFileError) {
    try {
        conflictCopiesOf(path("missing/notes.vnote"));
        // Reached only if nothing was thrown; without it, a lookup that quietly returned an empty
        // list would pass.
        ADD_FAILURE() << "a missing folder was listed";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.fault().isMissing());
        // The error names the folder that could not be listed, not the document asked about.
        EXPECT_EQ(error.path(), path("missing"));
    }
    if (::geteuid() != 0) {
        return; // a link of another user's needs root to make
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    put("real/notes.vnote");
    // A copy that a lookup through the link would find, so that a refusal cannot be mistaken for
    // an empty folder.
    put("real/notes (conflicted copy 2024-03-15 142233).vnote");
    ASSERT_TRUE(QFile::link(path("real"), path("planted")));
    // lchown changes the link itself; chown would follow it and give away the folder, leaving the
    // link the user's own.
    ASSERT_EQ(::lchown(QFile::encodeName(path("planted")).constData(), otherUser, otherUser), 0);
    try {
        conflictCopiesOf(path("planted/notes.vnote"));
        ADD_FAILURE() << "listed through another user's link";
    } catch (const FileError& error) {
        EXPECT_EQ(error.fault().kind, os::FileFault::foreignLink);
    }
}

// A folder's documents, each with its copies; a copy is no document of its own unless the
// document it copies is gone.
TEST_F(ConflictCopies, AFoldersDocumentsWithTheirCopies) {
    // Seven files make three entries: notes.vnote with two copies, other.vnote, and the copy whose
    // document is gone. The two .txt files do not count for the default suffix.
    for (const char* name : {"notes.vnote", "notes.sync-conflict-20240315-142233-ABCDEF7.vnote",
                             "notes (conflicted copy 2024-03-16 101010).vnote", "other.vnote",
                             "gone.sync-conflict-20240101-000000-AAAAAAA.vnote", "readme.txt",
                             "readme (conflicted copy 2024-03-16 101010).txt"}) {
        put(name);
    }
    const QList<DocumentCopies> found = conflictCopiesIn(dir_.path());
    // Must stop the test on a wrong size, as the entries are indexed below.
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].document, path("gone.sync-conflict-20240101-000000-AAAAAAA.vnote"));
    EXPECT_TRUE(found[0].copies.isEmpty());
    EXPECT_EQ(found[1].document, path("notes.vnote"));
    // By time, 15 March comes before 16 March; by name alone the order would be the reverse, since
    // a space sorts before a dot.
    EXPECT_EQ(names(found[1].copies),
              (QStringList{"notes.sync-conflict-20240315-142233-ABCDEF7.vnote",
                           "notes (conflicted copy 2024-03-16 101010).vnote"}));
    // `names` drops the folder, so a full path is checked here as well.
    EXPECT_EQ(found[1].copies[0].path, path("notes.sync-conflict-20240315-142233-ABCDEF7.vnote"));
    EXPECT_EQ(found[2].document, path("other.vnote"));
    EXPECT_TRUE(found[2].copies.isEmpty());
    // With the suffix given, readme.txt and its copy are found instead. value(0) yields an empty
    // entry if the list is empty, so that case fails the expectation rather than indexing out of
    // range.
    EXPECT_EQ(conflictCopiesIn(dir_.path(), QStringLiteral(".txt")).value(0).copies.size(), 1);
}

} // namespace
} // namespace veilnote
