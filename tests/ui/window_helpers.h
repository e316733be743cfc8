// Waiting for what a document window shows, for the tests that drive whole windows.
#pragma once

#include "veilnote/ui/content_view.h"
#include "veilnote/ui/document_window.h"
#include "veilnote/ui/password_view_document.h"

#include <QTest>

namespace veilnote::test {

// The window's password sheet once it is up; null if none comes within the usual wait.
inline PasswordViewDocument* sheetOf(DocumentWindow* window) {
    if (!QTest::qWaitFor([&] { return window->contentView()->passwordSheet() != nullptr; })) {
        return nullptr;
    }
    return window->contentView()->passwordSheet();
}

} // namespace veilnote::test
