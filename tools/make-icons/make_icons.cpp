// Draws the main toolbar's icons into the folder given: a rounded square in the button
// group's colour with a short white mark. The pictures are kept with the sources and built
// into the program, so a start of the program loads them instead of drawing them (drawing
// the marks loads two more fonts and shapes their texts before the window can show). Each
// is stored as its raw 32 x 32 pixels, premultiplied RGBA bytes in that order: the program
// takes them as they are, where decoding 14 compressed pictures costs about what drawing
// them did.
// Build the target make_icons and run it with src/app/icone to draw them again (with
// QT_QPA_PLATFORM=offscreen where there is no display).
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icons <folder>\n");
        return 2;
    }
    const QDir cartella(QString::fromLocal8Bit(argv[1]));
    const QColor archivio(40, 110, 170), centralina(30, 130, 80), messa(190, 110, 20), info(120, 70, 150),
        utilita(90, 90, 90), esci(170, 40, 40);
    const struct {
        const char* segno;
        QColor colore;
    } icone[] = {
        {"REC", archivio}, {"STOP", archivio},   {"SAVE", centralina}, {"PRG", centralina}, {"OFF", centralina},
        {"CLR", centralina}, {"S19", info},      {"TUN", messa},       {"SET", messa},      {"ERR", info},
        {"HIS", info},     {"UTL", utilita},     {"CFG", utilita},     {"EXIT", esci},
    };
    for (const auto& i : icone) {
        const QString segno = QString::fromLatin1(i.segno);
        QImage immagine(32, 32, QImage::Format_ARGB32_Premultiplied);
        immagine.fill(Qt::transparent);
        QPainter p(&immagine);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(i.colore.darker(150), 1.5));
        p.setBrush(i.colore);
        p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(segno.size() > 2 ? 10 : 14);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, segno);
        p.end();
        const QImage rgba = immagine.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        QFile file(cartella.filePath(segno + QStringLiteral(".rgba")));
        if (!file.open(QIODevice::WriteOnly)
            || file.write(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes()) != rgba.sizeInBytes()
            || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
