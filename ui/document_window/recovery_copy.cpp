#include "document_window/recovery_copy.h"

#include "document_window/document_model.h"
#include "veilnote/document/document_file.h"
#include "veilnote/document/error_words.h"

#include <QFile>
#include <QTextDocument>

#include <mutex>

namespace veilnote {

struct RecoveryCopy::Gate {
    std::mutex mutex;
    std::uint64_t done = 0; // the last step that changed the copy

    // Runs `change` as step `step`, unless a later step has changed the copy already.
    template <class Change> bool pass(std::uint64_t step, Change change) {
        const std::lock_guard<std::mutex> hold(mutex);
        if (step < done) {
            return false;
        }
        change();
        done = step;
        return true;
    }
};

namespace {

// Moves a copy, or removes it where it cannot be moved.
void move(const RecoveryStore& store, const QString& from, const QString& to) {
    if (QFile::exists(from) && !QFile::rename(from, to)) {
        store.remove(from);
    }
}

} // namespace

RecoveryCopy::RecoveryCopy(DocumentModel& model, RecoveryStore store, QObject* parent)
    : QObject(parent), model_(model), store_(std::move(store)), gate_(std::make_shared<Gate>()) {
    copy_ = store_.newUntitledCopy();
    pause_.setSingleShot(true);
    pause_.setInterval(defaultPauseMs);
    connect(&pause_, &QTimer::timeout, this, &RecoveryCopy::writeSoon);
    // Every edit starts the pause again; a text coming in (loading) is no edit.
    connect(model_.textDocument(), &QTextDocument::contentsChanged, this, [this] {
        if (model_.isEdited()) {
            pause_.start();
        }
    });
    connect(&model_, &DocumentModel::editedChanged, this, [this](bool edited) {
        if (edited) {
            pause_.start();
        } else {
            discard();
        }
    });
}

RecoveryCopy::~RecoveryCopy() {
    if (!keep_) {
        discard();
    }
}

void RecoveryCopy::setDocumentPath(const QString& path) {
    QString next = path.isEmpty() ? store_.newUntitledCopy() : store_.copyFor(path);
    if (next == copy_) {
        return;
    }
    // A copy already there is an earlier session's, kept until it is restored or discarded
    // (under another password, maybe): this window's own goes beside it, never over it.
    if (!path.isEmpty() && QFile::exists(next)) {
        next = store_.besideCopyFor(path);
    }
    // After any write still on its way to the old name, so that nothing is left there.
    const QString from = std::exchange(copy_, next);
    if (written_) {
        gate_->pass(nextStep(), [&] { move(store_, from, next); });
    }
}

void RecoveryCopy::adopt(const QString& copy) {
    // Under this editor's own name, so that no other editor takes it for one left behind.
    gate_->pass(nextStep(), [&] {
        if (QFile::rename(copy, copy_)) {
            written_ = true;
        } else {
            copy_ = copy;
            written_ = QFile::exists(copy);
        }
    });
}

bool RecoveryCopy::writeNow() {
    pause_.stop();
    if (!model_.isEdited()) {
        return true;
    }
    const VeilnoteDocument document = model_.document();
    if (document.state() == DocumentState::newDocument) {
        return true; // no password yet: nothing to keep the copy under
    }
    written_ = true;
    QString failure;
    gate_->pass(nextStep(), [&] {
        try {
            store_.write(copy_, document);
        } catch (const std::exception& error) {
            failure = wordSaveError(error);
        }
    });
    if (!failure.isEmpty()) {
        emit failed(failure);
        return false;
    }
    return true;
}

void RecoveryCopy::writeSoon() {
    pause_.stop();
    if (!model_.isEdited()) {
        return;
    }
    VeilnoteDocument document = model_.document();
    if (document.state() == DocumentState::newDocument) {
        return;
    }
    written_ = true;
    writing_ = startWork(
        this,
        [gate = gate_, step = nextStep(), store = store_, copy = copy_,
         document = std::move(document)] {
            QString failure;
            gate->pass(step, [&] {
                try {
                    store.write(copy, document);
                } catch (const std::exception& error) {
                    failure = wordSaveError(error);
                }
            });
            return failure;
        },
        [this](const QString& failure) {
            if (!failure.isEmpty()) {
                emit failed(failure);
            }
        });
}

void RecoveryCopy::discard() {
    pause_.stop();
    if (!written_ || keep_) {
        return;
    }
    written_ = false;
    // A write on its way lands first and is then removed; one that has not started yet does
    // not start.
    writing_.abandon();
    startWork(
        this,
        [gate = gate_, step = nextStep(), store = store_, copy = copy_] {
            gate->pass(step, [&] { store.remove(copy); });
            return true;
        },
        [](bool) {});
}

} // namespace veilnote
