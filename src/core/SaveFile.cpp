#include "core/SaveFile.h"

namespace torvex {

bool ScrivoFileIntero(QSaveFile& file, const QByteArray& dati)
{
    // The flush reports a short write that the commit would not see.
    if (file.write(dati) != dati.size() || !file.flush()) {
        file.cancelWriting();
        file.commit();  // closes the file and drops the temporary
        return false;
    }
    return file.commit();
}

} // namespace torvex
