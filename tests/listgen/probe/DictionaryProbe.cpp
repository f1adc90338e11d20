// Opens the list generator's dictionaries beside a main database as its
// window does (making them when they are not there) and reads the students'
// field tree, as the person running it:
//
//   kv_dictionary_probe DATABASE
//
// Exit 0: read; 1: not opened or not read (the reason printed); 2: usage.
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
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: kv_dictionary_probe DATABASE\n");
        return 2;
    }
    const QString main = args[1];
    QStringList errors;
    try {
        KaltepDati::instance().connect(main, DictionaryDatabaseName(main, {}));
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
