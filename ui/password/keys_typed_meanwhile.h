// Keys typed at a document window while it is busy (its password sheet checking a password and
// decrypting the text) are meant for the text that is about to come: the sheet's fields no longer
// take them, and the text area is not ready, so they are held here, in order, whichever of the
// window's widgets (or its sheet) they were aimed at. Once the text is in, they are handed to the
// text area as if typed there, and the keys that still arrive while the keyboard passes from the
// sheet back to the window follow them there, in order, until the text area has the keyboard
// itself. Shortcuts (Ctrl, Alt, Super) act as ever; Escape, while holding, asks to stop the work.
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
    // `window`: the top-level window whose keys (and whose sheets' keys) are held.
    explicit KeysTypedMeanwhile(QWidget* window);
    ~KeysTypedMeanwhile() override;
    KeysTypedMeanwhile(const KeysTypedMeanwhile&) = delete;
    KeysTypedMeanwhile& operator=(const KeysTypedMeanwhile&) = delete;

    // Holds the keys typed at the window from now on, until stop or handTo.
    void start();
    // Stops holding and forgets what was held: they held what the user typed, and were meant
    // for no field (a failed attempt, a lock).
    void stop();
    bool isHolding() const { return mode_ == Mode::holding; }
    bool isEmpty() const { return keys_.isEmpty(); }

    // Types the keys held into `text`, and sends it the ones that still arrive elsewhere in the
    // window until the text area has the keyboard (a key aimed at it, its focus, or a click
    // anywhere in the window ends that).
    void handTo(QWidget* text);

signals:
    void escapePressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Mode { off, holding, relaying };

    bool isOurs(const QWidget* widget) const;
    void setMode(Mode mode);
    void forget();

    QPointer<QWidget> window_;
    QPointer<QWidget> text_;
    TypedKeys keys_;
    Mode mode_ = Mode::off;
};

} // namespace veilnote
