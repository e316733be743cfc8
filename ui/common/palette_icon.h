// Toolbar icons drawn in the colours of the current palette, so that they stay legible in a dark
// theme: the icon's ink colour becomes the palette's button text, its accent the highlight.
#pragma once

#include <QIcon>
#include <QString>

namespace veilnote {

// The SVG at path (a resource) with the palette's colours, looked up whenever it is drawn.
QIcon paletteIcon(const QString& path);

} // namespace veilnote
