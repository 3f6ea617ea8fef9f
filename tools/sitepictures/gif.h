#pragma once
// A GIF89a writer: Qt reads GIF files but does not write them.
#include <QByteArray>
#include <QColor>
#include <QImage>

// Writes `image` as a GIF of at most 256 colours. Pixels at least half
// transparent become the transparent colour; the rest are laid over
// `matte` first, the colour the picture is shown on.
QByteArray gifBytes(const QImage& image, QColor matte);
