// count-gen FOLDER [--cases N] [--bytes N] [--seed N] [--script NAME]
// Writes BENCH.DBF (fields ID, GROUP, TEXT), BENCH.CAT and BENCH.EXC into
// FOLDER: by default 100,000 cases of about 1,000 bytes of English-like text.
// --script cyrillic or greek writes the same text in those letters into a
// UTF-8 table, --script accented with accented vowels into a cp1252 one.

#include "Corpus.h"

#include "platform/Folders.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: count-gen FOLDER [--cases N] [--bytes N] [--seed N] "
                             "[--script english|accented|cyrillic|greek]\n");
        return 2;
    }
    int cases = 100000;
    long bytes = 1000;
    unsigned long long seed = 20240611;
    countbench::Script script = countbench::Script::English;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--cases") cases = std::atoi(argv[i + 1]);
        else if (option == "--bytes") bytes = std::atol(argv[i + 1]);
        else if (option == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (option == "--script" && countbench::scriptNamed(argv[i + 1], script)) continue;
        else {
            std::fprintf(stderr, "count-gen: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    if (cases < 1 || bytes < 1) {
        std::fprintf(stderr, "count-gen: --cases and --bytes must be positive\n");
        return 2;
    }
    try {
        const countbench::WordModel model;
        if (model.empty()) {
            std::fprintf(stderr, "count-gen: no fortune files and no word list to learn English from\n");
            return 1;
        }
        const auto c = countbench::makeCorpus(model, argv[1], cases, static_cast<std::size_t>(bytes), seed,
                                              platform::folders::programFolder() / "Dict" / "Default.exc", script);
        std::printf("%s\t%d cases\t%.1f MB of text\n%s\n%s\n", c.table.c_str(), cases, c.textBytes / 1e6,
                    c.dictionary.c_str(), c.exclusion.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "count-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
