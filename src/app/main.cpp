#include "app/AppContext.h"
#include "app/Torvex.h"

#include <QApplication>

#ifndef TORVEX_EDITION_LABEL
#define TORVEX_EDITION_LABEL ""
#endif
#ifndef TORVEX_VERSION
#define TORVEX_VERSION "0.0"
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The about box shows the version the program was built as.
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVEX_VERSION));
    // The program's files live beside the executable.
    torvex::AppContext ctx(QCoreApplication::applicationDirPath(), QStringLiteral(TORVEX_EDITION_LABEL));
    const std::unique_ptr<torvex::Torvex> finestra = torvex::Main(ctx);
    if (!finestra)
        return 0;
    return app.exec();
}
