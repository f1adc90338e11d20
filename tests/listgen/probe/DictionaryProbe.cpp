// Opens the list generator's dictionaries beside a main database as its
// window does (making them when they are not there) and reads the students'
// field tree, as the person running it:
//
//   kv_dictionary_probe DATABASE [--pause-before-open]
//
// With --pause-before-open it says "checked" on its standard output once the
// dictionaries' file has been checked, and opens it only when a line comes
// on its standard input (the test changes what stands under the name in
// between). Exit 0: read; 1: not opened or not read (the reason printed); 2:
// usage.
#include "listgen/DictionaryDatabase.h"
#include "listgen/FieldDictionary.h"
#include "listgen/TKaltepMain.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>

using namespace kv::listgen;

int main(int argc, char** argv)
{
    // as the program from its first moment: a write past a file-size limit
    // fails (EFBIG) rather than ending the process
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool pause = args.size() == 3 && args[2] == QLatin1String("--pause-before-open");
    if (args.size() != 2 && !pause) {
        std::fprintf(stderr, "usage: kv_dictionary_probe DATABASE [--pause-before-open]\n");
        return 2;
    }
    const QString main = args[1];
    const QString dictionaries = DictionaryDatabaseName(main, {});
    QStringList errors;
    try {
        if (pause) {
            // opened as connect() opens them, the main database first; then
            // connect() finds both open
            KaltepDati::instance().KaltepMainDati().open(main);
            OpenDictionaryDatabase(KaltepDati::instance().DBF_D(), dictionaries, {}, main, [] {
                std::printf("checked\n");
                std::fflush(stdout);
                char line[16];
                if (!std::fgets(line, sizeof line, stdin))
                    std::fprintf(stderr, "no line to go on\n");
            });
        }
        KaltepDati::instance().connect(main, dictionaries);
        FieldDictionary d;
        d.load(QStringLiteral("D_STUDENTS"), DatabaseReader(KaltepDati::instance().DBF_D().defaultTransaction()),
               [&errors](const QString& m) { errors << m; });
        if (errors.isEmpty() && d.findNode(QStringLiteral("N_STUDENTS.UZVARDS")) < 0)
            errors << QStringLiteral("the surname is not in the field tree");
    } catch (const kv::db::DbError& e) {
        errors << e.serverText();
    } catch (const std::runtime_error& e) { // a refused file or folder of the program's own
        errors << QString::fromUtf8(e.what());
    }
    // what was opened before a refusal too, as the program's end closes it:
    // while the toolkit is there, not by the data module's end after main()
    try {
        KaltepDati::instance().close();
    } catch (const kv::db::DbError& e) {
        errors << e.serverText();
    }
    if (!errors.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(errors.join(u'\n')));
        return 1;
    }
    return 0;
}
