// Build tool: renders an SVG file to a PNG of the given width, keeping its aspect ratio.
// Usage: render_svg INPUT.svg OUTPUT.png WIDTH
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_svg INPUT.svg OUTPUT.png WIDTH\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const int width = std::atoi(argv[3]);
    if (!renderer.isValid() || width <= 0) {
        std::fprintf(stderr, "render_svg: cannot render %s\n", argv[1]);
        return 1;
    }
    const QSizeF size = renderer.defaultSize();
    const int height = static_cast<int>(std::lround(width * size.height() / size.width()));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "render_svg: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
