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

// Keys typed, as the window got them. Their text is kept in one string, as the text area will
// keep it, so that it is one piece of memory to let go of.
struct TypedKeys {
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        qsizetype textLength; // its share of `text`, in order
    };
    QList<Key> keys;
    QString text;

    bool isEmpty() const { return keys.isEmpty(); }
    void append(int key, Qt::KeyboardModifiers modifiers, const QString& keyText);
};

// Types the keys into `target`, in order, as if they had been typed there.
void replayKeys(const TypedKeys& typed, QWidget* target);

class KeysTypedMeanwhile final : public QObject {
    Q_OBJECT

public:
    explicit KeysTypedMeanwhile(QWidget* window);
    ~KeysTypedMeanwhile() override;
    KeysTypedMeanwhile(const KeysTypedMeanwhile&) = delete;
    KeysTypedMeanwhile& operator=(const KeysTypedMeanwhile&) = delete;

    // Holds the keys typed at the window from now on, until stop.
    void start();
    void stop();
    bool isEmpty() const { return keys_.isEmpty(); }

    // The keys held, which are forgotten here.
    TypedKeys take() { return std::exchange(keys_, {}); }
    // Forgets the keys held: they held what the user typed.
    void forget();

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    TypedKeys keys_;
    bool holding_ = false;
};

} // namespace veilnote
