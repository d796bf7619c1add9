#pragma once
// What the backup benchmarks share: a program folder whose EEPROM archive holds 100 cards, and
// the media they back up onto: a folder of this machine's disk, a FAT image mounted through a loop
// device, as a stick is, and a Windows-style share served on the loopback, where the machine lets
// them be made.
#include "archive/ArchiveDb.h"
#include "archive/CopieArchivio.h"
#include "support/LoopbackShare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace torvex::bench {

constexpr int Schede = 100;

// A program folder whose EEPROM archive holds `Schede` cards, each with a file the size of a
// unit's memory image.
struct Programma {
    QTemporaryDir root;
    QString path() const { return root.path(); }

    Programma()
    {
        if (!AproArchivioEEPROM(path(), QStringLiteral("ARCHIVIO.MDB")))
            return;
        ArchiveConnection c(path() + QStringLiteral("/ARCHIVI/ARCHIVIO.MDB"));
        if (!c.open())
            return;
        TabellaSchede tabella(c, TabellaEEPROM);
        for (int i = 0; i < Schede; ++i) {
            SchedaVeicolo s;
            s.MARCA = QStringLiteral("MARCA%1").arg(i / 10);
            s.MODELLO = QStringLiteral("MODELLO%1").arg(i % 10);
            s.FILE = QStringLiteral("F%1").arg(i);
            s.ANNO = QStringLiteral("2004");
            tabella.salvo(s);
            const QString file = PercorsoFileScheda(path(), TabellaEEPROM, s.MARCA, s.MODELLO, s.FILE);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4352, char('A' + i % 26)));
        }
    }
};

inline const Programma& programma()
{
    static const Programma p;
    return p;
}

// A program run to its end; its output kept out of the figures.
inline bool eseguo(const QString& programma, const QStringList& argomenti)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programma, argomenti);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A FAT image mounted through a loop device, for as long as it lives; `motivo` says why not
// where it cannot be.
struct ChiavettaFat {
    QTemporaryDir dove;
    QString punto;
    QString motivo;

    ChiavettaFat()
    {
        if (::geteuid() != 0) {
            motivo = QStringLiteral("not root");
            return;
        }
        const QString immagine = dove.filePath(QStringLiteral("fat.img"));
        if (QFile f(immagine); !f.open(QIODevice::WriteOnly) || !f.resize(64 * 1024 * 1024)) {
            motivo = QStringLiteral("no room for the image");
            return;
        }
        if (!eseguo(QStringLiteral("mkfs.vfat"), {immagine})) {
            motivo = QStringLiteral("mkfs.vfat failed or is missing (dosfstools)");
            return;
        }
        const QString cartella = dove.filePath(QStringLiteral("stick"));
        QDir().mkpath(cartella);
        if (!eseguo(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"),
                                              QStringLiteral("loop"), immagine, cartella})) {
            motivo = QStringLiteral("the image cannot be mounted (no loop device, or no FAT in this kernel)");
            return;
        }
        punto = cartella;
    }
    ~ChiavettaFat()
    {
        if (!punto.isEmpty())
            eseguo(QStringLiteral("umount"), {punto});
    }
};

// Every medium the machine lets be made, by name ("folder", "fat", "share"), for as long as it
// lives; each one that cannot be made is said, with why, on the error output.
struct Supporti {
    QTemporaryDir cartella;
    // The share first: the FAT image is then mounted in the run's own mount table with it.
    const test::LoopbackShare share;
    ChiavettaFat fat;
    QList<std::pair<const char*, QString>> elenco;

    Supporti()
    {
        elenco.append({"folder", cartella.path()});
        if (!fat.punto.isEmpty())
            elenco.append({"fat", fat.punto});
        else
            std::fprintf(stderr, "On a FAT image skipped: %s\n", qPrintable(fat.motivo));
        if (share.made())
            elenco.append({"share", share.path()});
        else
            std::fprintf(stderr, "On a Windows-style share skipped: %s\n", qPrintable(share.why()));
    }
};

} // namespace torvex::bench
