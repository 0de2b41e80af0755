/*
 * Checks a run's fields against the table, makes sure a host index the table can open lies beside
 * it, and writes the host settings file that names that index. It then starts the program with the
 * host's command line and waits for it. runProgram is the entry point: it recovers an unfinished
 * replacement in the table's folder, calls prepareHostFiles, removes any old report, builds the
 * arguments with programArguments, spawns the program and turns its status into an exit code.
 * prepareHostFiles closes the table before returning, so the table is not held open while the
 * program runs.
 */
#include "tools/lexitrak-host/HostRun.h"

#include "platform/DbfTable.h"
#include "platform/FileSet.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

// The environment of this process, handed unchanged to the spawned program.
extern char** environ;

namespace host {
namespace fs = std::filesystem;

std::filesystem::path prepareHostFiles(const RunOptions& options)
{
    // Every check comes before anything is written, so a wrong field name throws while the index
    // and the settings file are untouched.
    if (options.textFields.empty()) throw std::runtime_error("Name at least one text field of the table");
    platform::DbfTable table;
    table.open(options.table);
    std::string available;
    // The field list for error messages, e.g. fields A and B give "A, B".
    for (int i = 0; i < table.fieldCount(); ++i) available += (i ? ", " : "") + table.fieldDef(i).name;
    for (const std::string& f : options.textFields) {
        const int i = table.fieldIndex(f);
        if (i < 0) throw std::runtime_error("The table has no field " + f + " (its fields: " + available + ")");
        const char type = table.fieldDef(i).type;
        // Only character and memo fields count as text fields.
        if (type != 'C' && !table.isMemoField(i)) throw std::runtime_error(f + " is not a text field");
    }
    for (const std::string& v : options.variables)
        if (table.fieldIndex(v) < 0)
            throw std::runtime_error("The table has no field " + v + " (its fields: " + available + ")");

    // A bare table name has an empty parent path, so the current folder is used.
    const fs::path folder = options.table.parent_path().empty() ? fs::path(".") : options.table.parent_path();
    fs::path index = platform::folders::resolveNoCase(folder / (options.table.stem().string() + ".IDX"));
    bool usable = false;
    // An existing index that the table cannot open (a DbfError) is treated as missing and is
    // written again.
    if (fs::exists(index)) {
        try {
            table.openIndex(index); // an index kept from an earlier run keeps its case filter
            usable = true;
        } catch (const platform::DbfError&) {
            usable = false;
        }
    }
    if (!usable) {
        // The tag is the stem in upper case (data.dbf gives DATA), and the key is the record
        // number with deleted records filtered out.
        std::string tag = options.table.stem().string();
        for (char& c : tag) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        table.createIndex(index, {tag, "RECNO()", "!DELETED()", false});
    }
    table.close();

    // Only the index's file name goes into the settings, not its folder. A failed save throws with
    // the error it reports.
    platform::IniFile settings(platform::folders::windowsFolder() / "Numer32.ini");
    settings.writeString("Lexitrak", "IndexName", index.filename().string());
    if (const auto r = settings.save(); !r.ok) throw std::runtime_error(r.error);
    return index;
}

std::vector<std::string> programArguments(const RunOptions& options)
{
    // The table is passed as an absolute, normalised path, so the program does not depend on its
    // working folder.
    std::vector<std::string> args = {fs::absolute(options.table).lexically_normal().string()};
    args.insert(args.end(), options.textFields.begin(), options.textFields.end());
    if (!options.variables.empty()) {
        args.push_back("/");
        args.insert(args.end(), options.variables.begin(), options.variables.end());
    }
    return args;
}

int runProgram(const RunOptions& options, const fs::path& program, std::ostream& out)
{
    // A table whose replacement an import did not finish is put right first.
    platform::files::recoverFolder(options.table.parent_path().empty() ? fs::path(".") : options.table.parent_path());
    prepareHostFiles(options);
    if (!fs::exists(program)) throw std::runtime_error("The program " + program.string() + " is missing");

    // The program writes its report afresh; an old one must not pass for it.
    const fs::path report = platform::folders::programFolder() / "LEXITRAK.OUT";
    std::error_code ec;
    fs::remove(report, ec);

    std::vector<std::string> args = programArguments(options);
    // argv[0] is the program's path. argv holds pointers into args, so args must live until
    // posix_spawn returns.
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int err = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ); err != 0)
        throw std::runtime_error("Cannot start " + program.string() + ": " + std::strerror(err));
    int status = 0;
    // The wait is retried when a signal interrupts it; any other failure throws.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error(std::string("Lost the program: ") + std::strerror(errno));

    if (fs::exists(report)) out << "The report of Lexitrak is in " << report.string() << "\n";
    else out << "Lexitrak ended without a report (it would be in " << report.string() << ")\n";
    // A signal gives 128 plus its number (signal 9 gives 137), a normal exit gives its own code,
    // and anything else gives 1.
    if (WIFSIGNALED(status)) {
        out << "Lexitrak was ended by signal " << WTERMSIG(status) << "\n";
        return 128 + WTERMSIG(status);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace host
