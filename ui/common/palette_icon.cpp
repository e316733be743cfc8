/*
 * Draws SVG icons by replacing two fixed colours in their source text with palette colours at each
 * paint. The engine keeps the source as read once and the palette is asked anew, so a changed
 * theme shows at the next drawing.
 */
#include "common/palette_icon.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace veilnote {
namespace {

// The two colours the artwork is drawn in.
constexpr QLatin1StringView ink("#3a3e8c");
// Artwork must spell both colours in this six-digit form, in either case; other colours stay as
// drawn.
constexpr QLatin1StringView accent("#6f74c9");

class PaletteIconEngine final : public QIconEngine {
public:
    // A file that cannot be opened leaves the source empty, and the icon draws nothing.
    explicit PaletteIconEngine(const QString& path) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            svg_ = QString::fromUtf8(file.readAll());
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        QSvgRenderer renderer(recoloured(mode));
        renderer.render(painter, rect);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap is uninitialised: without the fill, stray pixels would show around the
        // artwork.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // Qt's icon engines hand out raw copies: QIcon takes ownership of what this returns.
    QIconEngine* clone() const override { return new PaletteIconEngine(*this); }

private:
    QByteArray recoloured(QIcon::Mode mode) const {
        const QPalette palette = QApplication::palette();
        const QPalette::ColorGroup group =
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
        QString svg = svg_;
        svg.replace(ink, palette.color(group, QPalette::ButtonText).name(), Qt::CaseInsensitive);
        svg.replace(accent, palette.color(group, QPalette::Highlight).name(), Qt::CaseInsensitive);
        return svg.toUtf8();
    }

    QString svg_;
};

} // namespace

QIcon paletteIcon(const QString& path) {
    return QIcon(new PaletteIconEngine(path));
}

} // namespace veilnote
