#pragma once

// Pictures as the bytes of PNG files, for uploads, downloads and image replies in tests.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

// The image encoded as a PNG file.
inline QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of width × height pixels all in one colour.
inline QByteArray solidPng(int width, int height, const QColor& colour, QImage::Format format = QImage::Format_ARGB32) {
    QImage image(width, height, format);
    image.fill(colour);
    return pngBytes(image);
}
