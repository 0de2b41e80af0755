// lexitrak-host: a stand-in for the statistics host that starts Lexitrak.
//   lexitrak-host import DATA.csv TABLE.DBF --text FIELD... [--coded FIELD...] [--replace]
//   lexitrak-host import FOLDER TABLE.DBF [--text NAME] [--replace]
//   lexitrak-host run TABLE.DBF TEXTFIELD... [/ VARIABLE...]
#include "platform/Folders.h"
#include "tools/lexitrak-host/HostImport.h"
#include "tools/lexitrak-host/HostRun.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "Usage:\n"
    "  lexitrak-host import DATA.csv TABLE.DBF --text FIELD... [--coded FIELD...] [--replace]\n"
    "      Makes a table from a CSV or TSV file whose first row names the columns: the --text\n"
    "      columns become memo fields, the --coded columns codes 1, 2, ... with value labels (numbers\n"
    "      coded in numeric order, before other values), numeric columns numeric fields, the rest\n"
    "      character fields. Writes TABLE.STR and TABLE.VLB.\n"
    "  lexitrak-host import FOLDER TABLE.DBF [--text NAME] [--replace]\n"
    "      One case per .txt file of FOLDER: a FILE field and a memo field (TEXT by default).\n"
    "  lexitrak-host run TABLE.DBF TEXTFIELD... [/ VARIABLE...]\n"
    "      Starts Lexitrak on the table and says where its report is when it ends.\n";

int import(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw std::runtime_error(std::string("import needs a source and a table\n") + kUsage);
    host::ImportOptions options;
    options.source = args[0];
    options.table = args[1];
    std::vector<std::string>* list = nullptr;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--text") list = &options.textColumns;
        else if (args[i] == "--coded") list = &options.codedColumns;
        else if (args[i] == "--replace") options.replace = true;
        else if (list && args[i].rfind("--", 0) != 0) list->push_back(args[i]);
        else throw std::runtime_error("Unknown option " + args[i] + "\n" + kUsage);
    }
    if (options.textColumns.empty() && !std::filesystem::is_directory(options.source))
        throw std::runtime_error("Name the text columns after --text");
    const host::ImportResult r = host::importTable(options);
    std::cout << options.table.string() << ": " << r.records << " records\n";
    for (const auto& f : r.fields)
        std::cout << "  " << f.name << " " << f.type << " " << f.length << (f.decimals ? "," + std::to_string(f.decimals) : "")
                  << (f.labels.empty() ? "" : "  (" + std::to_string(f.labels.size()) + " value labels)") << "  "
                  << f.column << "\n";
    return 0;
}

int run(const std::vector<std::string>& args)
{
    if (args.size() < 2) throw std::runtime_error(std::string("run needs a table and a text field\n") + kUsage);
    host::RunOptions options;
    options.table = args[0];
    bool variables = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "/" && !variables) variables = true;
        else (variables ? options.variables : options.textFields).push_back(args[i]);
    }
    return host::runProgram(options, platform::folders::programFolder() / "lexitrak", std::cout);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (!args.empty() && args[0] == "import") return import({args.begin() + 1, args.end()});
        if (!args.empty() && args[0] == "run") return run({args.begin() + 1, args.end()});
        std::cerr << kUsage;
        return args.empty() || args[0] == "--help" || args[0] == "-h" ? 0 : 2;
    } catch (const std::exception& e) {
        std::cerr << "lexitrak-host: " << e.what() << "\n";
        return 1;
    }
}
