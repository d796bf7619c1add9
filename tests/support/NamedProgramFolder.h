#pragma once
// A program folder with a name of its own ("software", "archivi"), alone in a temporary folder,
// for the runs that are given its parent as the folder to back up to or restore from: its
// settings in English, a message box that records what it shows, and the parent as it can be
// chosen, directly or through a link from elsewhere.
#include "core/MessageBox.h"
#include "core/ProgramSettings.h"
#include "support/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace torvex::test {

struct NamedProgramFolder {
    explicit NamedProgramFolder(const QString& name)
        : folder(true, name)
    {
        settings.NomeLingua = QStringLiteral("INGLESE");
        messaggi.setSostituto([this](const QString& testo, int, const QString&, int) {
            shown << testo;
            return answer;
        });
    }

    QString path() const { return folder.path(); }
    // The folder the program folder lies in, or a link to it made in another temporary folder.
    QString parent(bool throughLink)
    {
        if (!throughLink)
            return folder.parent();
        const QString link = elsewhere.filePath(QStringLiteral("medium"));
        if (!QFileInfo::exists(link))
            QFile::link(folder.parent(), link);
        return link;
    }

    TempProgramFolder folder;
    ProgramSettings settings{folder.path()};
    MessageBox messaggi{settings};
    QStringList shown;
    int answer = RispostaSi;
    QTemporaryDir elsewhere;
};

} // namespace torvex::test
