// SPDX-License-Identifier: MIT
// Draws the TolvekStation PRO logo and the TolvekUpdate application icon, and writes them in every
// form the program and the desktop packages use:
//     tolvek_artwork <folder with the DejaVu Sans fonts> <the project's qml folder>

#include "emblem.h"
#include "icon_containers.h"
#include "logo.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMap>
#include <QPainter>
#include <QRawFont>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

namespace {

// Large enough that the glyph outlines keep their shape exactly; the logo scales them anyway.
constexpr qreal fontPixelSize = 1000;
constexpr int jpegQuality = 92;
// Must be one of hicolorSides, because writeIcons() takes this PNG from the ones rendered for
// those sides; a missing side would yield an empty image. The same holds for the 128, 256 and 512
// of the icon set.
constexpr int icoSide = 128;
const int hicolorSides[] = {16, 24, 32, 48, 64, 128, 256, 512};

QTextStream& errors() {
    static QTextStream stream(stderr);
    return stream;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves an existing file as it was. The folder must exist before open(), hence mkpath() comes
    // first in the condition.
    QSaveFile file(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        errors() << "cannot write " << path << ": " << file.errorString() << Qt::endl;
        return false;
    }
    return true;
}

QImage render(const QByteArray& svg, const QSize& size, const QColor& background) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is filled before anything is drawn over it.
    image.fill(background);
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        errors() << "the drawing is not valid SVG" << Qt::endl;
        // The null image carries the failure on to encode(), which refuses it and returns empty
        // bytes.
        return QImage();
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    // The painter must be finished with the image before its pixels are converted.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// An empty result means failure. A quality of -1 leaves the choice to the format's own default.
QByteArray encode(const QImage& image, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (image.isNull() || !writer.write(image)) {
        errors() << "cannot encode the " << format << " image" << Qt::endl;
        return QByteArray();
    }
    return bytes;
}

bool writeLogo(const QDir& qmlDir, const QByteArray& svg) {
    // JPEG has no transparency, so the logo is drawn on opaque black and its alpha channel
    // dropped.
    const QImage logo = render(svg, logoSize(), Qt::black).convertToFormat(QImage::Format_RGB32);
    const QByteArray jpeg = encode(logo, "jpg", jpegQuality);
    // The JPEG is encoded before either file is written, so an encoding failure leaves both logo
    // files untouched.
    return !jpeg.isEmpty() && writeFile(qmlDir.filePath("images/tolvekstation.svg"), svg) &&
           writeFile(qmlDir.filePath("images/tolvekstation.jpg"), jpeg);
}

QString hicolorPath(const QDir& qmlDir, const QString& sizeFolder, const QString& suffix) {
    return qmlDir.filePath(
        QStringLiteral("icons/hicolor/%1/TolvekUpdate.%2").arg(sizeFolder, suffix));
}

// Stops at the first failure; files written before it stay in place. The PNGs are kept by side so
// that the ICO and ICNS files reuse the same bytes as the single icons.
bool writeIcons(const QDir& qmlDir, const QByteArray& svg) {
    if (!writeFile(hicolorPath(qmlDir, QStringLiteral("scalable"), QStringLiteral("svg")), svg)) {
        return false;
    }
    QMap<int, QByteArray> pngs;
    for (const int side : hicolorSides) {
        const QByteArray png = encode(render(svg, QSize(side, side), Qt::transparent), "png");
        const QString folder = QStringLiteral("%1x%1").arg(side);
        if (png.isEmpty() || !writeFile(hicolorPath(qmlDir, folder, QStringLiteral("png")), png)) {
            return false;
        }
        pngs.insert(side, png);
    }
    // The type code tells the reader the image's size, so code and side must be changed together.
    const QVector<IcnsEntry> icnsEntries = {
        {"ic07", pngs.value(128)}, {"ic08", pngs.value(256)}, {"ic09", pngs.value(512)}};
    return writeFile(qmlDir.filePath("icons/TolvekUpdate.ico"),
                     icoFile(pngs.value(icoSide), icoSide)) &&
           writeFile(qmlDir.filePath("icons/TolvekUpdate.icns"), icnsFile(icnsEntries));
}

QRawFont loadFont(const QDir& fontDir, const QString& fileName) {
    const QRawFont font(fontDir.filePath(fileName), fontPixelSize);
    if (!font.isValid()) {
        errors() << "cannot load the font " << fontDir.filePath(fileName) << Qt::endl;
    }
    // An invalid font is returned too; main() checks both after loading, so one run reports both
    // missing fonts.
    return font;
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt's font and painting classes need the application object, so it is created before any font
    // is loaded.
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's name counts as the first argument, so two folders make three.
    if (arguments.size() != 3) {
        errors() << "usage: tolvek_artwork <DejaVu font folder> <qml folder>" << Qt::endl;
        return 64;
    }
    const QDir fontDir(arguments.at(1));
    const QDir qmlDir(arguments.at(2));
    const QRawFont bold = loadFont(fontDir, QStringLiteral("DejaVuSans-Bold.ttf"));
    const QRawFont regular = loadFont(fontDir, QStringLiteral("DejaVuSans.ttf"));
    if (!bold.isValid() || !regular.isValid()) {
        // The exit codes tell failures apart: 64 for wrong usage, 66 for an unusable font, 1 for
        // output that could not be drawn or written.
        return 66;
    }
    // The icons are not attempted once the logo has failed.
    const bool written = writeLogo(qmlDir, logoSvg(bold, regular)) && writeIcons(qmlDir, iconSvg());
    return written ? 0 : 1;
}
