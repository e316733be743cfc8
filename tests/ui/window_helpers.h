// Waiting for what a document window shows, for the tests that drive whole windows.
#pragma once

#include "document_window/content_view.h"
#include "document_window/document_window.h"
#include "password/password_view_document.h"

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
