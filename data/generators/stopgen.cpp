// Makes an exclusion list of the Dict folder from a language's stop words
// (one word a line in UTF-8, as stopwords.pl prints them):
//
//   lexitrak-stopgen <words.txt> <output Language.exc>
//
// The words are folded as the count folds the words of a text, sorted and
// written once each, a word a line with CR LF, in UTF-8, as the program's own
// exclusion lists are.

#include "engine/Tokenizer.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lexitrak-stopgen WORDS.txt OUTPUT.exc\n");
        return 2;
    }
    const auto text = platform::text::readTextFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "lexitrak-stopgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<std::string> words;
    for (const std::string& line : platform::text::splitLines(*text))
        if (!line.empty()) words.push_back(engine::FoldCase(line, true));
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    if (words.empty()) {
        std::fprintf(stderr, "lexitrak-stopgen: %s holds no word\n", argv[1]);
        return 1;
    }
    const auto written = platform::files::writeFileAtomic(argv[2], platform::text::joinLinesCrLf(words));
    if (!written.ok) {
        std::fprintf(stderr, "lexitrak-stopgen: %s\n", written.error.c_str());
        return 1;
    }
    return 0;
}
