// A minimal document window for driving sheets: it holds a document behind a binding, marks
// itself edited on every store, as a real document window does, and counts clean requests.
#pragma once

#include "common/clean_marker.h"
#include "veilnote/document/binding.h"
#include "veilnote/document/veilnote_document.h"

#include <QMainWindow>

namespace veilnote::test {

class TestDocumentWindow : public QMainWindow, public DocumentWindowHost {
public:
    explicit TestDocumentWindow(VeilnoteDocument document = {}) : document_(std::move(document)) {
        setWindowTitle(QStringLiteral("document[*]"));
        resize(400, 300);
    }

    Binding<VeilnoteDocument> documentBinding() {
        return Binding<VeilnoteDocument>([this] { return document_; },
                                         [this](VeilnoteDocument d) {
                                             document_ = std::move(d);
                                             ++stores;
                                             setWindowModified(true);
                                         });
    }

    void clearEditedState() override {
        ++cleared;
        setWindowModified(false);
    }

    const VeilnoteDocument& document() const { return document_; }
    int cleared = 0;
    int stores = 0; // values stored through the binding, each marking the window edited

private:
    VeilnoteDocument document_;
};

} // namespace veilnote::test
