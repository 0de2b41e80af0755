// lexitrak-host: a stand-in for the statistics host that starts Lexitrak.
//   lexitrak-host import DATA.csv TABLE.DBF --text FIELD... [--coded FIELD...] [--encoding NAME]
//                        [--delimiter comma|semicolon|tab|pipe] [--utf8] [--accept-loss] [--replace]
//   lexitrak-host import FOLDER TABLE.DBF [--text NAME] [--encoding NAME] [--utf8] [--accept-loss] [--replace]
//   lexitrak-host run TABLE.DBF TEXTFIELD... [/ VARIABLE...]
#include "platform/Folders.h"
#include "tools/lexitrak-host/HostImport.h"
#include "tools/lexitrak-host/HostRun.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The usage text, added to every argument error and printed when no command is given.
const char* const kUsage =
    "Usage:\n"
    "  lexitrak-host import DATA.csv TABLE.DBF --text FIELD... [--coded FIELD...] [--encoding NAME]\n"
    "                       [--delimiter comma|semicolon|tab|pipe] [--utf8] [--accept-loss] [--replace]\n"
    "      Makes a table from a CSV or TSV file whose first row names the columns: the --text\n"
    "      columns become memo fields, the --coded columns codes 1, 2, ... with value labels (numbers\n"
    "      coded in numeric order, before other values), numeric columns numeric fields, the rest\n"
    "      character fields. Writes TABLE.STR and TABLE.VLB.\n"
    "  lexitrak-host import FOLDER TABLE.DBF [--text NAME] [--encoding NAME] [--utf8] [--accept-loss]\n"
    "                       [--replace]\n"
    "      One case per .txt file of FOLDER: a FILE field and a memo field (TEXT by default).\n"
    "    The data's encoding is taken from its byte-order mark (UTF-8, UTF-16), else UTF-8, else cp1252\n"
    "    when it holds no UTF-8 character; bytes that do not fit stop the import, listed by line.\n"
    "    --encoding NAME reads it as utf-8, utf-16, utf-16le, utf-16be, cp1252, latin1, cp437, cp850, ...\n"
    "    The fields of DATA are separated by the comma, semicolon, tab or pipe its first row holds most\n"
    "    (a tab in a .tsv or .tab file); --delimiter comma|semicolon|tab|pipe names it. In a semicolon\n"
    "    file, columns of numbers written with a decimal comma (3,5) are read as numbers.\n"
    "    Characters the table's code page (cp1252) cannot hold stop the import, listed by line;\n"
    "    --utf8 makes a table whose texts are UTF-8 (with TABLE.CPG beside it), which holds them all;\n"
    "    --accept-loss stores them as \"?\".\n"
    "  lexitrak-host run TABLE.DBF TEXTFIELD... [/ VARIABLE...]\n"
    "      Starts Lexitrak on the table and says where its report is when it ends.\n";

// Parses the arguments after "import". The source and the table come first, then the options. The
// names after --text or --coded go to that list until another option appears.
int import(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw std::runtime_error(std::string("import needs a source and a table\n") + kUsage);
    host::ImportOptions options;
    options.source = args[0];
    options.table = args[1];
    // Points at the list that the last --text or --coded chose. Before either is given, a bare
    // word is reported as an unknown option.
    std::vector<std::string>* list = nullptr;
    for (std::size_t i = 2; i < args.size(); ++i) {
        // A word starting with "--" that is not a known option is never taken as a column name. It
        // throws "Unknown option" even after --text.
        if (args[i] == "--text") list = &options.textColumns;
        else if (args[i] == "--coded") list = &options.codedColumns;
        else if (args[i] == "--replace") options.replace = true;
        else if (args[i] == "--accept-loss") options.acceptLoss = true;
        else if (args[i] == "--utf8") options.utf8Table = true;
        else if (args[i] == "--delimiter") {
            // A --delimiter with nothing after it gives an empty name, which falls through to the
            // error.
            const std::string d = i + 1 < args.size() ? args[++i] : std::string();
            // Each separator can be given as the character or as its name. For tab, a real tab,
            // the two characters backslash and t, or the word "tab" all work.
            if (d == "," || d == "comma") options.delimiter = ',';
            else if (d == ";" || d == "semicolon") options.delimiter = ';';
            else if (d == "\t" || d == "\\t" || d == "tab") options.delimiter = '\t';
            else if (d == "|" || d == "pipe") options.delimiter = '|';
            else
                throw std::runtime_error("Name the delimiter after --delimiter: comma, semicolon, tab or pipe\n" +
                                         std::string(kUsage));
        } else if (args[i] == "--encoding") {
            // An empty name is refused because importTable takes an empty encoding to mean that
            // the bytes decide.
            if (i + 1 >= args.size() || args[i + 1].empty())
                throw std::runtime_error("Name the encoding after --encoding\n" + std::string(kUsage));
            options.encoding = args[++i];
        } else if (list && args[i].rfind("--", 0) != 0) list->push_back(args[i]);
        else throw std::runtime_error("Unknown option " + args[i] + "\n" + kUsage);
    }
    // A folder source may omit --text, but a file source needs at least one text column.
    if (options.textColumns.empty() && !std::filesystem::is_directory(options.source))
        throw std::runtime_error("Name the text columns after --text");
    const host::ImportResult r = host::importTable(options);
    // Prints the record count, and the encoding only when importTable reports one (it reports none
    // for a folder).
    std::cout << options.table.string() << ": " << r.records << " records"
              << (r.encoding.empty() ? "" : " (the data read as " + r.encoding + ")") << "\n";
    // One line per field: name, type, length, ",decimals" when nonzero, the number of value labels
    // for coded columns, and the column name. For example, a numeric field of length 8 with 2
    // decimals shows "N 8,2".
    for (const auto& f : r.fields)
        std::cout << "  " << f.name << " " << f.type << " " << f.length
                  << (f.decimals ? "," + std::to_string(f.decimals) : "")
                  << (f.labels.empty() ? "" : "  (" + std::to_string(f.labels.size()) + " value labels)") << "  "
                  << f.column << "\n";
    for (const std::string& note : r.notes) std::cout << "Note: " << note << "\n";
    return 0;
}

// Parses the arguments after "run". Words before the first "/" are text fields and words after it
// are variables. A second "/" is kept as a variable name.
int run(const std::vector<std::string>& args)
{
    // The table and at least one text field are required.
    if (args.size() < 2) throw std::runtime_error(std::string("run needs a table and a text field\n") + kUsage);
    host::RunOptions options;
    options.table = args[0];
    bool variables = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "/" && !variables) variables = true;
        else (variables ? options.variables : options.textFields).push_back(args[i]);
    }
    // The program started is "lexitrak" in the program folder.
    return host::runProgram(options, platform::folders::programFolder() / "lexitrak", std::cout);
}

} // namespace

int main(int argc, char** argv)
{
    // The command line without the executable's own name.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // The first word picks the command, and the rest of the line goes to it.
        if (!args.empty() && args[0] == "import") return import({args.begin() + 1, args.end()});
        if (!args.empty() && args[0] == "run") return run({args.begin() + 1, args.end()});
        std::cerr << kUsage;
        // An unknown command prints the usage to stderr and exits with 2. No arguments, "--help"
        // or "-h" exit with 0.
        return args.empty() || args[0] == "--help" || args[0] == "-h" ? 0 : 2;
    } catch (const std::exception& e) {
        // Every std::exception, including the argument errors above, ends with its message and
        // exit code 1.
        std::cerr << "lexitrak-host: " << e.what() << "\n";
        return 1;
    }
}
