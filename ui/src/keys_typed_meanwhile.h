// Keys typed at a window while it is busy (a password sheet whose password is being checked and
// whose text is being decrypted) are meant for the text that is about to come: the window's own
// fields no longer take them, so they are held here, in order, and given to the text area once it
// has the text, as if they had been typed there. Shortcuts (Ctrl, Alt, Super) act as ever;
// Escape asks to stop the work.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <utility>

class QWidget;

namespace veilnote {

// One key typed, as the window got it.
struct TypedKey {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// Types the keys into `target`, in order, as if they had been typed there.
void replayKeys(const QList<TypedKey>& keys, QWidget* target);

class KeysTypedMeanwhile final : public QObject {
    Q_OBJECT

public:
    explicit KeysTypedMeanwhile(QWidget* window);
    ~KeysTypedMeanwhile() override;
    KeysTypedMeanwhile(const KeysTypedMeanwhile&) = delete;
    KeysTypedMeanwhile& operator=(const KeysTypedMeanwhile&) = delete;

    // Holds the keys typed at the window from now on, until stop. The key that started the
    // work (Return in a field) may still be on its way through the window: it is not held.
    void start();
    void stop();
    bool isEmpty() const { return keys_.isEmpty(); }

    // The keys held, which are forgotten here.
    QList<TypedKey> take() { return std::exchange(keys_, {}); }
    // Forgets the keys held: they held what the user typed.
    void forget();

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QList<TypedKey> keys_;
    bool holding_ = false;
    bool starting_ = false; // the key being delivered when holding began is still on its way
};

} // namespace veilnote
