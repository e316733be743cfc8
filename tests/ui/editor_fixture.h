// What the tests of whole editor windows share: an application whose questions a script
// answers, a folder of the test's own, and documents opened and unlocked as the user would.
// A test's init and cleanup slots call setUp and tearDown.
#pragma once

#include "application/veilnote_app.h"
#include "common/editor_settings.h"
#include "document_window/content_view.h"
#include "document_window/document_window.h"
#include "password/password_view_document.h"
#include "scripted_prompts.h"
#include "veilnote/document/document_file.h"
#include "window_helpers.h"

#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace veilnote::test {

class EditorFixture {
protected:
    // Settings go to a folder of the test's own, never the user's.
    static void setUpTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A fresh script, folder and application; `settings` makes the application's settings
    // (in the test's folder, say) instead of the test mode's default ones.
    void setUp(const std::function<std::unique_ptr<EditorSettings>()>& settings = {}) {
        prompts_ = ScriptedPrompts{};
        dir_ = std::make_unique<QTemporaryDir>();
        app_ = settings ? std::make_unique<VeilnoteApp>(prompts_, settings())
                        : std::make_unique<VeilnoteApp>(prompts_);
        // Tests that are not about the format take the original one, whose keys are quick to
        // make; those about the stronger one (the default) ask for it.
        app_->settings().setNewDocumentFormat(5);
    }

    // Closes every window without a question, runs what their closing posted and deletes them
    // before the application goes.
    void tearDown() {
        prompts_.whileAsking = nullptr;
        prompts_.closeAnswer = DocumentPrompts::CloseAnswer::discard;
        app_->closeAll();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app_.reset();
    }

    QString path(const QString& name) const { return dir_->filePath(name); }

    // A document on disk with this text and password.
    QString savedDocument(const QString& name, const QString& text, const QString& password) {
        VeilnoteDocument document;
        document.setPassword(password);
        document.plain = text;
        writeDocument(path(name), document);
        return path(name);
    }

    // A document on disk, opened and unlocked in a window; null if either failed.
    DocumentWindow* openUnlocked(const QString& name, const QString& text,
                                 const QString& password) {
        DocumentWindow* window = app_->openFile(savedDocument(name, text, password));
        return window != nullptr && unlock(window, password) ? window : nullptr;
    }

    // Fills the window's sheet with the password (twice where it asks twice) and submits it;
    // true once the sheet went away and what that queued (the clean marker) has run, and the
    // window has taken the keyboard back (as it does for its user, soon after).
    static bool unlock(DocumentWindow* window, const QString& password) {
        PasswordViewDocument* sheet = sheetOf(window);
        if (sheet == nullptr || !QTest::qWaitFor([&] { return sheet->isVisible(); })) {
            return false;
        }
        sheet->enterField()->setText(password);
        if (sheet->confirmField() != nullptr) {
            sheet->confirmField()->setText(password);
        }
        sheet->submit();
        const bool gone =
            QTest::qWaitFor([&] { return window->contentView()->passwordSheet() == nullptr; });
        QCoreApplication::sendPostedEvents();
        if (gone) {
            (void)QTest::qWaitFor([&] { return window->isActiveWindow(); }, 1000);
        }
        return gone;
    }

    ScriptedPrompts prompts_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<VeilnoteApp> app_;
};

} // namespace veilnote::test
